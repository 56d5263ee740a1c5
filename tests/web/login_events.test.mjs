// The core's link events as the started page hears them, against the connect view.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { fake_bridge, page_modules, start_page, stop_page } from "./support.mjs";

const { login, mascot, panel, state } = await page_modules();

let doc;
let fake;
const el = (id) => doc.getElementById(id);
const flush = () => new Promise((resolve) => setImmediate(resolve));
const hear = async (event, payload) => {
  fake.listeners.get(event)(payload);
  await flush();
};

before(async () => {
  const lock = { ...state.default_status().lock, setup: false, locked: false, kind: "pin" };
  fake = fake_bridge({
    status: { ...state.default_status(), lock, origin: "https://quillmar.trade" },
    screens: [],
    link_start: { userCode: "K7Q-2MX", expiresIn: 600 },
  });
  doc = await start_page(fake);
});

after(stop_page);

const CALLOUT_TITLE = "Link your quillmar.trade account first";

test("a no_account hint shows its callout in the open connect view; another word changes nothing", async () => {
  await panel.open_panel("connect");
  login.link_state.pending = { userCode: "K7Q-2MX" };
  panel.show_view("connect");
  const view = el("connect");

  await hear("link_hint", "slow_typist");
  assert.equal(view.find("callout"), null);
  assert.equal(view.find("dots").textContent, "Waiting for approval");

  await hear("link_hint", "no_account");
  const callout = view.find("callout");
  assert.ok(callout, "the callout shows");
  assert.equal(view.find("dots"), null);
  assert.equal(callout.all("b")[0].textContent, CALLOUT_TITLE);
  assert.match(callout.textContent, /then send \/desktop K7Q-2MX again — this code keeps working until it expires\./);
  assert.equal(callout.find("url").textContent, "https://quillmar.trade/account");
  assert.equal(login.link_state.last_hint, "no_account");
});

test("with the panel closed the hint is a warning bubble that opens the connect view", async () => {
  await panel.close_panel();
  login.link_state.last_hint = null;
  await hear("link_hint", "no_account");
  assert.equal(el("bubble").find("text").textContent, `${CALLOUT_TITLE} — click me for the details.`);
  assert.equal(el("bubble").className, "warn");
  assert.equal(mascot.current_mood(), "sad");
  const show_me = el("bubble").all("button").find((b) => b.textContent === "Show me");
  show_me.dispatch("click");
  await flush();
  assert.equal(el("panel").hidden, false);
  assert.equal(el("connect").hidden, false);
  assert.ok(el("connect").find("callout"));
});

test("a finished link forgets the code and the hint", async () => {
  await hear("linked", { linked: true, device: null });
  assert.equal(login.link_state.pending, null);
  assert.equal(login.link_state.last_hint, null);
});
