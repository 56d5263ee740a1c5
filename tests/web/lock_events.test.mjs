// The core's "lock" event as the started page hears it: what a lock hides, and what it says.
import assert from "node:assert/strict";
import { after, before, mock, test } from "node:test";
import { fake_bridge, page_modules, start_page, stop_page } from "./support.mjs";

const { alerts, bubble, state } = await page_modules();

let doc;
let fake;
const core = {};
const el = (id) => doc.getElementById(id);
const flush = () => new Promise((resolve) => setImmediate(resolve));
const hear = async (event, payload) => {
  fake.listeners.get(event)(payload);
  await flush();
};

function lock_status(locked, hideDetails) {
  const base = state.default_status().lock;
  return { ...base, setup: false, locked, live: true, kind: "pin", policy: { ...base.policy, hideDetails } };
}

function set_core(locked, hideDetails = true) {
  core.status = {
    ...state.default_status(),
    linked: true,
    lock: lock_status(locked, hideDetails),
    prefs: { clipboard: true, calls: false },
    origin: "https://quillmar.trade",
  };
}

before(async () => {
  set_core(false);
  // With `hold` on, the state's answer waits for `release`.
  const status = () => (core.hold ? new Promise((resolve) => (core.release = () => resolve(core.status))) : core.status);
  fake = fake_bridge({ status, screens: [] });
  doc = await start_page(fake);
});

after(stop_page);

test("a lock that hides details forgets the alerts, the badge and the waiting bubbles, then says why", async () => {
  const cases = [
    // [hideDetails, why, the bubble after the lock]
    [false, "the screen locked", "🔒 Locked — the screen locked."],
    [true, "you were away", "🔒 Locked — you were away."],
    [true, "locked", null],
  ];
  for (const [hideDetails, why, said] of cases) {
    const label = `hideDetails ${hideDetails}, why ${why}`;
    set_core(false, hideDetails);
    await hear("lock", { ...core.status.lock, why: null });
    bubble.hide_bubble(true);
    alerts.clear_alerts();
    await hear("alert", { id: 1, title: "Filled", body: "0.5 SOL of BONK", level: "good" });
    await hear("alert", { id: 2, title: "Take-profit", body: "BONK +40%", level: "good" });
    assert.equal(el("bubble").find("text").textContent, "Filled\n0.5 SOL of BONK", label);
    assert.equal(bubble.BubbleQueue.length, 1, label);
    assert.equal(el("abadge").textContent, "2", label);

    set_core(true, hideDetails);
    await hear("lock", { ...core.status.lock, why });
    assert.equal(alerts.alert_list.length, hideDetails ? 0 : 2, label);
    assert.equal(alerts.seen_alert_ids.size, hideDetails ? 0 : 2, label);
    assert.equal(el("abadge").hidden, hideDetails, label);
    assert.equal(bubble.BubbleQueue.length, hideDetails ? 0 : 1, label);
    assert.equal(el("bubble").hidden, said === null && hideDetails, label);
    if (said !== null) assert.equal(el("bubble").find("text").textContent, said, label);
    assert.equal(el("lockbtn").hidden, true, label);
  }

  // The same alert sent again after a lock that hid details counts as new.
  await hear("alert", { id: 1, title: "Filled", body: "0.5 SOL of BONK", level: "good" });
  assert.equal(alerts.alert_list.length, 1);
  assert.equal(el("abadge").textContent, "1");
});

test("no clipboard check is sent while a lock event reads the state again", async () => {
  set_core(false);
  await hear("lock", { ...core.status.lock, why: null });
  const checks = () => fake.names().filter((n) => n === "clipboard_check").length;
  mock.timers.tick(1500);
  await flush();
  assert.equal(checks(), 1, "the watch runs while unlocked");

  // A locked core answers null, and null is when an owed address would be offered.
  set_core(true);
  core.hold = true;
  await hear("lock", { ...core.status.lock, why: "you were away" });
  mock.timers.tick(3000);
  await flush();
  core.hold = false;
  core.release();
  await flush();
  mock.timers.tick(3000);
  await flush();
  assert.equal(checks(), 1);
});
