import assert from "node:assert/strict";
import { afterEach, beforeEach, mock, test } from "node:test";
import { install_document } from "./fake_dom.mjs";
import { page_modules } from "./support.mjs";

globalThis.matchMedia = () => ({ matches: false });
const { chat_log } = await page_modules();

let doc;
beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout", "setInterval", "Date"], now: 1_000_000 });
  doc = install_document();
});
afterEach(() => mock.timers.reset());

const caret = (el) => el.children.some((c) => c.className === "caret");

test("a reply types out, never showing half a bold marker, and a key shows it whole", async () => {
  const el = chat_log.add_message("zimo", "");
  let done = false;
  const typed = chat_log.type_out(el, "Hi **there** friend").then(() => (done = true));
  assert.ok(el.classList.contains("typing-out"));
  assert.equal(el.title, "Click to show it all");
  assert.ok(caret(el));

  // 45 characters a second: after 5 characters "Hi **" the opening marker stays hidden.
  mock.timers.tick(Math.ceil((5 * 1000) / 45));
  assert.equal(el.textContent, "Hi ▍");
  mock.timers.tick(Math.ceil((5 * 1000) / 45));
  assert.equal(el.textContent, "Hi ▍");
  mock.timers.tick(Math.ceil((2 * 1000) / 45));
  assert.equal(el.children.find((c) => c.tagName === "B")?.textContent, "there");

  for (const { fn } of doc.listeners.get("keydown")) fn({ type: "keydown" });
  await typed;
  assert.ok(done);
  assert.equal(el.textContent, "Hi there friend");
  assert.ok(!caret(el) && !el.classList.contains("typing-out"));
  assert.equal(doc.listeners.get("keydown").length, 0);
});

test("a long reply shows its first 4000 characters and ends within 3.5 s", async () => {
  const el = chat_log.add_message("zimo", "");
  const typed = chat_log.type_out(el, "y".repeat(10_000));
  // The schedule ends at 3.5 s; the next 30 ms tick sees it.
  mock.timers.tick(3530);
  await typed;
  assert.equal(el.textContent, "y".repeat(4000));
});
