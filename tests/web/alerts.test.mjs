import assert from "node:assert/strict";
import { afterEach, beforeEach, mock, test } from "node:test";
import { install_document } from "./fake_dom.mjs";
import { fake_bridge, page_modules } from "./support.mjs";

const { alerts, bubble, bridge, mascot, placement, start, state } = await page_modules();
start.wire_ui();

let doc;

function status({ setup = false, locked = false } = {}) {
  const lock = { ...state.default_status().lock, setup, locked, live: true };
  return { ...state.default_status(), linked: true, lock };
}

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  doc = install_document();
  bridge.set_bridge(fake_bridge({ screens: [] }));
  placement.reset_placement();
  state.page.status = status();
  state.page.unread_count = 0;
  alerts.alert_list.length = 0;
  alerts.seen_alert_ids.clear();
});

afterEach(() => {
  bubble.reset_bubble();
  mock.timers.reset();
});

const el = (id) => doc.getElementById(id);
const bubble_text = () => (el("bubble").hidden ? null : el("bubble").find("text")?.textContent);
const badge = () => (el("abadge").hidden ? "" : el("abadge").textContent);
const open_at = (view) => {
  el("panel").hidden = false;
  for (const v of ["chat", "alerts"]) el(v).hidden = v !== view;
};

test("an alert is kept once by its id; one without an id is dropped", () => {
  const ids = [undefined, null, "a", "a", 5, "5", { n: 1 }, { n: 1 }];
  for (const id of ids) alerts.on_alert({ id, title: "t", body: "b" });
  alerts.on_alert("not an object");
  alerts.on_alert(null);
  assert.deepEqual(
    alerts.alert_list.map((a) => a.id),
    ["a", 5, "5", { n: 1 }],
  );
  assert.equal(state.page.unread_count, 4);
  assert.equal(badge(), "4");
});

test("the list keeps the newest 100 and still knows the dropped ids", () => {
  open_at("alerts");
  for (let i = 0; i < 101; i++) alerts.on_alert({ id: i, title: "t" });
  assert.equal(alerts.alert_list.length, 100);
  assert.equal(alerts.alert_list[0].id, 1);
  alerts.on_alert({ id: 0, title: "again" });
  assert.equal(alerts.alert_list.length, 100);
  assert.equal(alerts.alert_list[0].id, 1);
  // The alerts view was showing: nothing was unread.
  assert.equal(state.page.unread_count, 0);
  assert.equal(badge(), "");
});

test("an alert without a phrase says its title and body for 9000 ms, queued behind a bubble", () => {
  alerts.on_alert({ id: 1, title: "Filled", body: "0.5 SOL", level: "good" });
  assert.equal(bubble_text(), "Filled\n0.5 SOL");
  assert.equal(el("bubble").className, "good clickable");
  alerts.on_alert({ id: 2, title: "Second", level: "loud" });
  assert.equal(bubble_text(), "Filled\n0.5 SOL");
  mock.timers.tick(8999);
  assert.equal(bubble_text(), "Filled\n0.5 SOL");
  mock.timers.tick(1);
  assert.equal(bubble_text(), null);
  mock.timers.tick(350);
  // An unknown level colours nothing.
  assert.equal(bubble_text(), "Second\n");
  assert.equal(el("bubble").className, "clickable");
});

test("a known event speaks its phrase; in setup only a bare line at level info, without chips", () => {
  const item = (id) => ({ id, level: "good", ev: { e: "tp_hit", ticker: "$ZED", pct: "+40%", pnl: "+2 SOL" } });
  alerts.on_alert(item(1));
  assert.match(bubble_text(), /\$ZED/);
  assert.equal(el("bubble").className, "good clickable");
  assert.ok(el("bubble").all("button").length > 0);

  bubble.hide_bubble(true);
  state.page.status = status({ setup: true });
  alerts.on_alert(item(2));
  const text = bubble_text();
  assert.ok(text && !/ZED|40|SOL/.test(text), text);
  assert.equal(el("bubble").className, "clickable");
  assert.equal(el("bubble").all("button").length, 0);
});

test("with the panel open an alert is only counted; the mascot reacts unless locked", () => {
  const cases = [
    // [status, item, mood]
    [{}, { title: "t", level: "good" }, "hype"],
    [{}, { title: "t", level: "bad" }, "rekt"],
    [{}, { title: "t", level: "warn" }, "alert"],
    [{}, { title: "t" }, "happy"],
    [{ locked: true }, { title: "t", level: "bad" }, "idle"],
    [{ locked: true }, { ev: { e: "sl_hit", ticker: "$X" } }, "rekt"],
  ];
  let id = 0;
  for (const [s, item, mood] of cases) {
    state.page.status = status(s);
    mascot.set_mood("idle", 0);
    open_at("chat");
    alerts.on_alert({ id: ++id, ...item });
    const label = JSON.stringify([s, item]);
    assert.equal(mascot.current_mood(), mood, label);
    assert.equal(bubble_text(), null, label);
    assert.equal(el("toast").hidden, true, label);
  }
  assert.equal(badge(), String(cases.length));
});
