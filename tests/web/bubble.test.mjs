import assert from "node:assert/strict";
import { afterEach, beforeEach, mock, test } from "node:test";
import { install_document } from "./fake_dom.mjs";
import { fake_bridge, page_modules } from "./support.mjs";

const { bubble: b, bridge, chips, mascot, panel, placement, small_talk, start, state, visibility } = await page_modules();
start.wire_ui();

let doc;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  doc = install_document();
  bridge.set_bridge(fake_bridge({ screens: [] }));
  placement.reset_placement();
  const lock = { ...state.default_status().lock, setup: false, locked: false, live: true };
  state.page.status = { ...state.default_status(), linked: true, lock };
});

// The bubble's timers are cleared while the mock that made them is still on: a stale timer cleared
// under a later mock would cancel that mock's timers.
afterEach(() => {
  b.reset_bubble();
  mock.timers.reset();
});

const el = (id) => doc.getElementById(id);
const shown = () => !el("bubble").hidden;
const text = () => el("bubble").find("text")?.textContent;
const more = () => {
  const line = el("bubble").find("more");
  return line && !line.hidden ? line.textContent : "";
};
const buttons = () => el("bubble").all("button");
const tick = (ms) => mock.timers.tick(ms);
const open = () => (el("panel").hidden = false);
const close = () => (el("panel").hidden = true);

test("a bubble shows its text with its look and hides after its time", () => {
  // [options, class, tooltip, hidden after ms (null = stays)]
  const cases = [
    [{}, "", "", 6000],
    [{ level: "good", ms: 9000 }, "good", "", 9000],
    [{ level: "bad", ms: 1000 }, "bad", "", 1000],
    [{ level: "info", alert: true }, "clickable", "Click to see all alerts", 6000],
    [{ level: "warn", alert: true, ms: 0 }, "warn clickable", "Click to see all alerts", null],
  ];
  for (const [options, cls, title, ms] of cases) {
    b.reset_bubble();
    b.say("Hello\nthere", options);
    const label = JSON.stringify(options);
    assert.ok(shown(), label);
    assert.equal(text(), "Hello\nthere", label);
    assert.equal(el("bubble").className, cls, label);
    assert.equal(el("bubble").title, title, label);
    assert.equal(mascot.current_mood(), "talk");
    if (ms === null) {
      tick(600_000);
      assert.ok(shown(), `${label} stays`);
      b.hide_bubble();
      continue;
    }
    tick(ms - 1);
    assert.ok(shown(), `${label} still showing`);
    tick(1);
    assert.ok(!shown(), `${label} hidden after ${ms} ms`);
  }
});

test("the bubble's text is cleaned and cut to 600 characters; the toast's to 300", () => {
  const long = `a\u202Eb\u0007c\n${"🍌".repeat(700)}`;
  b.say(long);
  assert.ok(text().startsWith("abc\n🍌"));
  assert.equal([...text()].length, 600);
  open();
  b.say(long, { level: "warn" });
  assert.equal([...el("toast").textContent].length, 300);
  assert.ok(el("toast").textContent.startsWith("abc\n"));
});

test("twelve alerts while a bubble shows leave the ten newest queued, then follow one by one", () => {
  b.say("now", { alert: true, ms: 1000 });
  for (let i = 1; i <= 12; i++) b.say(`alert ${i}`, { alert: true, ms: 1000 });
  assert.equal(b.BubbleQueue.length, 10);
  assert.equal(text(), "now");
  assert.equal(more(), "+10 more — click to see all");

  const seen = [];
  for (let i = 3; i <= 12; i++) {
    tick(1000);
    assert.ok(!shown(), "a gap between two alerts");
    tick(349);
    assert.ok(!shown());
    tick(1);
    seen.push(text());
    assert.equal(more(), i === 12 ? "" : `+${12 - i} more — click to see all`);
  }
  assert.deepEqual(
    seen,
    Array.from({ length: 10 }, (_, i) => `alert ${i + 3}`),
  );
  tick(1000 + 350);
  assert.ok(!shown());
});

test("while the panel is open every line is a toast, and an alert is never queued", () => {
  b.say("first", { alert: true, ms: 0 });
  open();
  b.say("Stop-loss hit", { alert: true, level: "bad", ms: 0, actions: [["Go", () => {}]] });
  assert.equal(el("toast").textContent, "Stop-loss hit");
  assert.equal(el("toast").className, "bad");
  assert.ok(!el("toast").hidden);
  assert.equal(b.BubbleQueue.length, 0);
  assert.equal(text(), "first");

  b.say("plain", { level: "info" });
  assert.equal(el("toast").textContent, "plain");
  assert.equal(el("toast").className, "info");
  tick(4999);
  assert.ok(!el("toast").hidden);
  tick(1);
  assert.ok(el("toast").hidden, "the toast goes 5000 ms after the last line");

  close();
  b.hide_bubble();
  tick(10_000);
  assert.ok(!shown(), "nothing of the toasted alert shows after the panel closed");
});

test("a plain line replaces an alert bubble at once; the alert is not queued again", () => {
  b.say("alert", { alert: true, ms: 0 });
  b.say("plain", { ms: 1000 });
  assert.equal(text(), "plain");
  assert.equal(el("bubble").className, "");
  assert.equal(b.BubbleQueue.length, 0);
  tick(1000 + 350);
  assert.ok(!shown());
});

test("the pointer holds the bubble; leaving starts 3000 ms, unless it was asked to stay", () => {
  b.say("stays", { ms: 0 });
  el("bubble").fire("mouseenter");
  el("bubble").fire("mouseleave");
  tick(600_000);
  assert.ok(shown());

  b.say("timed", { ms: 9000 });
  tick(8000);
  el("bubble").fire("mouseenter");
  tick(60_000);
  assert.ok(shown(), "held while the pointer is over it");
  el("bubble").fire("mouseleave");
  tick(2999);
  assert.ok(shown());
  tick(1);
  assert.ok(!shown());

  el("bubble").fire("mouseleave");
  assert.ok(!shown(), "leaving a hidden bubble arms nothing");
});

test("an action button hides the bubble before its handler runs; a queued alert follows 350 ms later", () => {
  const calls = [];
  b.say("pick", { alert: true, ms: 0, actions: [["One", () => calls.push(shown())]] });
  b.say("queued", { alert: true });
  buttons()[0].dispatch("click");
  assert.deepEqual(calls, [false], "the handler ran once, with the bubble already hidden");
  assert.ok(el("panel").hidden, "the click never reached the alert bubble");
  tick(350);
  assert.equal(text(), "queued");
});

test("an action that opens the panel drops the queue", async () => {
  b.say("pick", { alert: true, ms: 0, actions: [["Open", () => void panel.open_panel("positions")]] });
  b.say("queued", { alert: true });
  buttons()[0].dispatch("click");
  await Promise.resolve();
  assert.equal(visibility.showing_view(), "positions");
  assert.equal(b.BubbleQueue.length, 0);
  close();
  tick(10_000);
  assert.ok(!shown());
});

test("a click on an alert bubble opens the alerts with the queue cleared; on a plain bubble it does nothing", () => {
  b.say("plain", { ms: 0 });
  el("bubble").find("text").dispatch("click");
  assert.ok(shown());
  assert.ok(el("panel").hidden);

  b.hide_bubble(true);
  b.say("alert", { alert: true, ms: 0 });
  b.say("queued", { alert: true });
  el("bubble").find("text").dispatch("click");
  assert.ok(!shown());
  assert.equal(b.BubbleQueue.length, 0);
  assert.equal(visibility.showing_view(), "alerts");
});

test("hide_bubble with clear empties the queue; without it the next alert follows", () => {
  for (const clear of [true, false]) {
    b.reset_bubble();
    b.say("one", { alert: true, ms: 0 });
    b.say("two", { alert: true });
    b.hide_bubble(clear);
    tick(350);
    assert.equal(shown(), !clear, `clear ${clear}`);
  }
});

test("a phrase speaks with its chips; each chip acts on the phrase's context", async () => {
  const phrase = {
    kind: "big_dump",
    text: "$ZIMO dumped −30%.",
    mood: "alert",
    chips: [
      { label: "Why did it dump?", act: "why" },
      { label: "Show position", act: "positions" },
      { label: "Sell…", act: "sell" },
    ],
  };
  chips.say_phrase(phrase, { alert: true, level: "warn", ticker: "$ZIMO", chain: "solana", token: "Zm1" });
  assert.deepEqual(
    buttons().map((x) => x.textContent),
    ["Why did it dump?", "Show position", "Sell…"],
  );
  assert.equal(el("bubble").className, "warn clickable");
  tick(8999);
  assert.ok(shown(), "a phrase stays 9000 ms");
  buttons()[2].dispatch("click");
  await Promise.resolve();
  assert.ok(!shown());
  assert.equal(visibility.showing_view(), "chat");
  assert.equal(el("msg").value, "sell 25% of $ZIMO");
  assert.equal(doc.activeElement, el("msg"));
});

test("run_chip: where each act leads", async () => {
  // [act, arg, context, view the panel shows (null = stays closed)]
  const cases = [
    ["positions", undefined, {}, "positions"],
    ["alerts", undefined, {}, "alerts"],
    ["chat", undefined, {}, "chat"],
    ["wallet", undefined, {}, "wallet"],
    ["why", undefined, { ticker: "$A" }, "chat"],
    ["scan", undefined, {}, "chat"],
    ["scan", undefined, { token: "Zm1", chain: "solana" }, null],
    ["sell", undefined, {}, "chat"],
  ];
  for (const [act, arg, context, view] of cases) {
    close();
    await chips.run_chip({ label: act, act, arg }, context);
    assert.equal(visibility.showing_view(), view, act);
  }
  assert.equal(el("msg").value, "sell 25% of it", "no ticker in the context reads as it");

  close();
  b.hide_bubble();
  await chips.run_chip({ label: "Nice 🍌", act: "ack" }, {});
  assert.ok(small_talk.SmallTalk.ack.includes(text()), text());
  tick(2000);
  assert.ok(!shown(), "an ack shows 2000 ms");
});

test("the tp chip opens the wallet settings with its target, 2 when it reads as no number", async () => {
  // Not linked, the wallet routes to connect and keeps the entry for its next show, so it can be read.
  state.page.status.linked = false;
  const cases = [
    ["2", 2],
    ["3.5", 3.5],
    ["0", 2],
    ["", 2],
    ["two", 2],
    [undefined, 2],
  ];
  for (const [arg, tp] of cases) {
    await chips.run_chip({ label: "Set TP", act: "tp", arg }, {});
    assert.deepEqual(state.page.pending_wallet_entry, { section: "settings", tp }, `arg ${arg}`);
  }
});

test("why_text names the token and chain when the context has them", () => {
  const tail = ": look it up and tell me what happened — why did it move?";
  const cases = [
    [{ ticker: "$ZIMO", token: "Zm1", chain: "solana" }, "$ZIMO (Zm1 on solana)"],
    [{ ticker: "$ZIMO", token: "Zm1" }, "$ZIMO (Zm1)"],
    [{ token: "0xab", chain: "base" }, "it (0xab on base)"],
    [{ ticker: "$ZIMO", chain: "base" }, "$ZIMO"],
    [{}, "it"],
  ];
  for (const [context, head] of cases) assert.equal(chips.why_text(context), head + tail);
});

test("showing and hiding the bubble lays the window out around it and back", async () => {
  const MAIN = { frame: { h: 900, w: 1440, x: 0, y: 0 }, id: "d0", primary: true, scale: 1, work: { h: 800, w: 1440, x: 0, y: 25 } };
  const fake = fake_bridge({ screens: [MAIN] });
  bridge.set_bridge(fake);
  const dom = {
    popup_showing: (which) => !el(which).hidden,
    measure_bubble: () => ({ w: 200, h: 60 }),
    move_wrapper() {},
    show_popup() {},
    reveal() {},
    set_transparent() {},
    after_paint: (fn) => fn(),
  };
  await placement.init_placement(dom, {}, 0);
  await placement.relayout();
  const frames = () => fake.calls.filter((c) => c.cmd === "place").map((c) => c.args);
  const alone = frames().at(-1);
  assert.deepEqual([alone.w, alone.h], [84, 128]);

  b.say("hi", { ms: 1000 });
  await placement.relayout();
  const with_bubble = frames().at(-1);
  assert.ok(with_bubble.w > alone.w, "the window grew around the bubble");

  tick(1000);
  await placement.relayout();
  assert.deepEqual(frames().at(-1), alone);
});
