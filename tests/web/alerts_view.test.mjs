import assert from "node:assert/strict";
import { beforeEach, test } from "node:test";
import { install_document } from "./fake_dom.mjs";
import { page_modules } from "./support.mjs";

const { alert_meta: am, alerts_view: av } = await page_modules();

const settle = () => new Promise((r) => setImmediate(r));
const TX = "0xabcdef0123456789abcdef";

function host({ copy_fails = false, open_fails = false } = {}) {
  const h = {
    toasts: [],
    opened: [],
    copied: [],
    toast: (text, level) => h.toasts.push([text, level]),
    open_tx: (chain, hash) => (h.opened.push([chain, hash]), open_fails ? Promise.reject("no browser") : Promise.resolve(null)),
    copy: (text) => (h.copied.push(text), copy_fails ? Promise.reject(new Error("denied")) : Promise.resolve()),
  };
  return h;
}

let doc;
beforeEach(() => {
  doc = install_document();
});

test("the contract and transaction row", () => {
  const cases = [
    [{ token: "T", ev: { tx: TX }, chain: "BASE" }, ["T", "View tx ↗"]],
    [{ ev: { tx: TX }, chain: "robinhood chain" }, ["tx 0xabcd…cdef"]],
    [{ ev: { tx: TX } }, ["tx 0xabcd…cdef"]],
    [{ token: "T", ev: { tx: 42 }, chain: "sol" }, ["T"]],
    [{ token: "T", redacted: true, ev: { tx: TX }, chain: "base" }, null],
    [{ chain: "base" }, null],
  ];
  for (const [item, parts] of cases) {
    const row = am.alert_meta(item, host());
    assert.deepEqual(row && row.children.map((c) => c.textContent), parts, JSON.stringify(item));
  }
});

test("clicks on the row stay out of the bubble; failures are told", async () => {
  const bubble = doc.createElement("div");
  let bubble_clicks = 0;
  bubble.addEventListener("click", () => bubble_clicks++);
  const h = host({ copy_fails: true, open_fails: true });
  const row = am.alert_meta({ token: "TOKEN", ev: { tx: TX }, chain: "Solana" }, h);
  bubble.append(row);
  row.children[0].dispatch("click");
  row.children[1].dispatch("click");
  await settle();
  assert.equal(bubble_clicks, 0);
  assert.deepEqual(h.opened, [["Solana", TX]]);
  assert.deepEqual(h.toasts, [["TOKEN", undefined], ["Couldn't open the explorer: no browser", "warn"]]);

  const ok = host();
  am.alert_meta({ token: "TOKEN" }, ok).children[0].dispatch("click");
  await settle();
  assert.deepEqual(ok.toasts, [["📋 CA copied", undefined]]);
});

test("the list shows newest first, levels as classes, and its empty and locked states", () => {
  const list = doc.getElementById("alist");
  av.render_alert_list(list, null, [], false, () => null);
  assert.equal(list.textContent, `🔔${av.EMPTY_ALERTS}`);
  av.render_alert_list(list, null, [], true, () => null);
  assert.equal(list.textContent, `🔔${av.LOCKED_ALERTS}`);
  const items = [
    { title: "old", body: "b1", level: "good" },
    { title: "<b>new</b>", body: "b2\u202e", level: "nonsense" },
  ];
  av.render_alert_list(list, null, items, false, () => null);
  assert.deepEqual(list.children.map((c) => c.className), ["a", "a good"]);
  assert.equal(list.children[0].find("t").textContent, "<b>new</b>");
  assert.equal(list.children[0].children[1].textContent, "b2");
});

test("a new alert keeps the place of a reader scrolled down, and shows at the top otherwise", () => {
  const list = doc.getElementById("alist");
  const scroller = doc.getElementById("alerts");
  Object.defineProperty(scroller, "scrollHeight", { get: () => 60 * list.children.length });
  const items = [{ title: "a" }];
  av.render_alert_list(list, scroller, items, false, () => null);
  scroller.scrollTop = 200;
  items.push({ title: "b" });
  av.render_alert_list(list, scroller, items, false, () => null);
  assert.equal(scroller.scrollTop, 260);
  scroller.scrollTop = 0;
  items.push({ title: "c" });
  av.render_alert_list(list, scroller, items, false, () => null);
  assert.equal(scroller.scrollTop, 0);
});

test("a new alert adds one line and keeps the built ones; the oldest dropped goes", () => {
  const list = doc.getElementById("alist");
  const items = [{ title: "1" }, { title: "2" }];
  let built = 0;
  const meta = () => (built++, null);
  av.render_alert_list(list, null, items, false, meta);
  const [second, first] = list.children;
  items.push({ title: "3" });
  items.shift();
  av.render_alert_list(list, null, items, false, meta);
  assert.equal(built, 3);
  assert.deepEqual(list.children.map((c) => c.find("t").textContent), ["3", "2"]);
  assert.equal(list.children[1], second);
  assert.equal(first.parentNode, null);
  // Emptied, then refilled with the same items: built lines come back.
  av.render_alert_list(list, null, [], false, meta);
  av.render_alert_list(list, null, items, false, meta);
  assert.deepEqual(list.children.map((c) => c.find("t").textContent), ["3", "2"]);
  assert.equal(built, 3);
});
