import assert from "node:assert/strict";
import { test } from "node:test";
import { fake_bridge, page_modules } from "./support.mjs";

const { input, state, bridge } = await page_modules();

test("the activity ping goes at most every 10 s, and never while locked", () => {
  const fake = fake_bridge();
  bridge.set_bridge(fake);
  const unlocked = { ...state.default_status().lock, setup: false, locked: false };
  state.page.status.lock = unlocked;
  state.page.last_activity_ping = 0;
  const steps = [
    // [time, locked, pinged]
    [50_000, false, true],
    [55_000, false, false],
    [59_999, false, false],
    [60_000, false, true],
    [90_000, true, false],
    [95_000, false, true],
  ];
  for (const [now, locked, pinged] of steps) {
    const before = fake.calls.length;
    state.page.status.lock = locked ? { ...unlocked, locked: true } : unlocked;
    input.activity_ping(now);
    assert.equal(fake.calls.length - before, pinged ? 1 : 0, `at ${now}`);
  }
  assert.ok(fake.names().every((n) => n === "activity"));
});

test("focus lost to the page's own dialog never closes the panel, even when answered at once", async () => {
  const { install_document } = await import("./fake_dom.mjs");
  const { mock } = await import("node:test");
  const doc = install_document();
  doc.hasFocus = () => false;
  doc.addEventListener = () => {};
  const fake = fake_bridge();
  bridge.set_bridge(fake);
  mock.timers.enable({ apis: ["setTimeout"] });
  try {
    input.attach_input();
    const blur = fake.listeners.get("window:focus");
    const panel = doc.getElementById("panel");
    panel.hidden = false;
    state.page.busy = 1; // a native dialog is up
    blur(false);
    state.page.busy = 0; // answered within the wait
    mock.timers.tick(180);
    assert.equal(panel.hidden, false);

    // A plain blur still closes it.
    blur(false);
    mock.timers.tick(180);
    assert.equal(panel.hidden, true);
  } finally {
    mock.timers.reset();
  }
});

test("Ctrl+L or Cmd+L anywhere in the page locks the app, and so does the lock button", async () => {
  const { install_document } = await import("./fake_dom.mjs");
  const doc = install_document();
  const fake = fake_bridge();
  bridge.set_bridge(fake);
  // Locked already, so the activity ping that every key also sends stays out of the way.
  state.page.status.lock = { ...state.default_status().lock, setup: false, locked: true };
  input.attach_input();
  const press = (keys) => {
    let prevented = false;
    const event = { type: "keydown", target: doc.body, preventDefault: () => (prevented = true), ...keys };
    for (const { fn } of doc.listeners.get("keydown")) fn(event);
    return prevented;
  };
  const cases = [
    // [keys, locks]
    [{ key: "l", ctrlKey: true }, true],
    [{ key: "L", ctrlKey: true, shiftKey: true }, true],
    [{ key: "l", metaKey: true }, true],
    [{ key: "l" }, false],
    [{ key: "L", shiftKey: true }, false],
    [{ key: "k", ctrlKey: true }, false],
  ];
  for (const [keys, locks] of cases) {
    fake.calls.length = 0;
    const prevented = press(keys);
    assert.deepEqual(fake.names(), locks ? ["lock_now"] : [], JSON.stringify(keys));
    assert.equal(prevented, locks, JSON.stringify(keys));
  }
  fake.calls.length = 0;
  doc.getElementById("lockbtn").dispatch("click");
  assert.deepEqual(fake.names(), ["lock_now"]);
});
