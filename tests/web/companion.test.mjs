// The mascot's own initiatives on a fixed clock: the greeting, the idle line, the positions poll,
// and the milestones and dumps it raises from the polls.
import assert from "node:assert/strict";
import { afterEach, beforeEach, mock, test } from "node:test";
import { install_document } from "./fake_dom.mjs";
import { fake_bridge, memory_store, page_modules } from "./support.mjs";

const { bubble, bridge, companion, placement, position_watch, state, storage, user_input } = await page_modules();

const MIN = 60_000;
const HOUR = 60 * MIN;
// Local times, so the hours read back the same in any time zone.
const at = (h, m = 0, day = 5) => new Date(2026, 0, day, h, m).getTime();

// The timers reach nothing above them but through their phrases' chips.
const hooks = {};
let doc;
let fake;
let store;
let positions;

function set_state({ linked = true, locked = false, paused = false } = {}) {
  const lock = { ...state.default_status().lock, setup: false, locked, live: true };
  state.page.status = { ...state.default_status(), linked, paused, lock };
}

function start_at(now, stored = {}) {
  mock.timers.enable({ apis: ["setTimeout", "setInterval", "Date"], now });
  doc = install_document();
  store = memory_store(stored);
  storage.set_store(store);
  positions = { linked: true, open: [] };
  fake = fake_bridge({ screens: [], positions: () => positions });
  bridge.set_bridge(fake);
  placement.reset_placement();
  set_state();
  user_input.mark_input(now);
}

afterEach(() => {
  companion.reset_companion();
  bubble.reset_bubble();
  mock.timers.reset();
});

const el = (id) => doc.getElementById(id);
const said = () => (el("bubble").hidden ? null : el("bubble").find("text").textContent);
const flush = () => new Promise((resolve) => setImmediate(resolve));
const polls = () => fake.names().filter((n) => n === "positions").length;

test("the greeting follows how long the page was away", () => {
  const cases = [
    // [stored lastSeen, now, kind]
    [String(at(9, 20)), at(9, 30), null],
    [String(at(6, 30)), at(9, 30), "welcome_back"],
    [String(at(9, 30, 3)), at(9, 30), "greet_morning"],
    [null, at(23), "greet_night"],
    ["soon", at(23), "greet_night"],
    ["", at(14), "greet_afternoon"],
  ];
  for (const [stored, now, kind] of cases) {
    const seen = companion.read_last_seen(stored);
    assert.equal(companion.greeting_for(seen, now, new Date(now).getHours()), kind, `${stored} at ${now}`);
  }

  start_at(at(9, 30), { "zimo.lastSeen": String(at(6, 30)) });
  companion.greet(hooks);
  assert.ok(said(), "a line is said");
  const chips = el("bubble").all("button").map((b) => b.textContent);
  assert.deepEqual(chips, ["Catch me up", "Positions"]);
});

test("the idle line comes by day, after two quiet hours, at most every three hours", () => {
  const due = companion.idle_line_due;
  const quiet = (now) => due(now, new Date(now).getHours(), now - 3 * HOUR, now - 4 * HOUR);
  assert.equal(quiet(at(21, 58)), true);
  assert.equal(quiet(at(22, 0)), false);
  assert.equal(quiet(at(7, 59)), false);
  assert.equal(quiet(at(8, 0)), true);
  assert.equal(due(at(12), 12, at(12) - 2 * HOUR + 1, 0), false, "input under two hours ago");
  assert.equal(due(at(12), 12, 0, at(12) - 3 * HOUR + 1), false, "a line under three hours ago");

  start_at(at(9));
  companion.companion_timers(hooks);
  mock.timers.tick(3 * HOUR - 5 * MIN);
  assert.equal(said(), null, "nothing before three hours have passed since the start");
  mock.timers.tick(5 * MIN);
  const first = said();
  assert.ok(first, "the first line at 12:00");
  bubble.hide_bubble(true);
  mock.timers.tick(3 * HOUR - 5 * MIN);
  assert.equal(said(), null, "not again within three hours");

  // Locked, paused or unlinked, it stays quiet whatever the clock says.
  for (const blocked of [{ locked: true }, { paused: true }, { linked: false }]) {
    set_state(blocked);
    companion.companion_sync();
    mock.timers.tick(HOUR);
    assert.equal(said(), null, JSON.stringify(blocked));
  }
});

test("positions are polled after 20 s, then every 90 s while the user is around and 300 s when not", async () => {
  start_at(at(10));
  companion.companion_timers(hooks);
  const times = [];
  const t0 = Date.now();
  for (let s = 0; s <= 1000; s += 10) {
    const before = polls();
    mock.timers.tick(s === 0 ? 0 : 10_000);
    await flush();
    if (polls() > before) times.push((Date.now() - t0) / 1000);
    if (s === 900) el("panel").hidden = false; // an open panel counts as being around
  }
  // Input at the start: 90 s apart until it is 10 minutes old, then 300 s, then 90 s with the
  // panel open from the next 30 s tick.
  assert.deepEqual(times, [20, 110, 200, 290, 380, 470, 560, 860, 950]);
});

test("the poll stops while locked, paused or unlinked and never doubles after a relock", async () => {
  start_at(at(10));
  set_state({ locked: true });
  companion.companion_timers(hooks);
  mock.timers.tick(10 * MIN);
  await flush();
  assert.equal(polls(), 0, "a page that starts locked does not poll");
  assert.deepEqual(companion.companion_running(), { idle: false, poll: false });

  for (let i = 0; i < 3; i++) {
    set_state();
    companion.companion_sync();
    companion.companion_sync();
    set_state({ locked: true });
    companion.companion_sync();
  }
  set_state();
  companion.companion_sync();
  mock.timers.tick(20_000);
  await flush();
  assert.equal(polls(), 1);
  mock.timers.tick(300_000);
  await flush();
  assert.equal(polls(), 2, "one poll per interval, not one per relock");

  // A lock while the answer is on its way: nothing is raised from it.
  positions = { linked: true, open: [{ symbol: "MOON", pnlPct: 950 }] };
  mock.timers.tick(300_000);
  set_state({ locked: true });
  await flush();
  assert.equal(said(), null);
  assert.equal(store.getItem("zimo.milestones"), null);
});

test("milestones climb 2×, 5×, 10× once each, by the highest newly reached", () => {
  const watch = new position_watch.PositionWatch(undefined);
  const mults = (rows, now = 0) =>
    watch
      .check(rows, now)
      .events.filter((e) => e.kind === "milestone")
      .map((e) => `${e.values.mult} ${e.values.pct}`);
  const row = (pnlPct, extra = {}) => ({ symbol: "PEPE", chain: "base", pnlPct, ...extra });
  assert.deepEqual(mults([row(40)]), []);
  assert.deepEqual(mults([row(120)]), ["2× +120%"]);
  assert.deepEqual(mults([row(130)]), []);
  assert.deepEqual(mults([row(410)]), ["5× +410%"]);
  assert.equal(watch.stored_milestones(), '{"base:PEPE":5}');
  // Gone from a poll: forgotten, so a reopened position starts again from nothing.
  assert.deepEqual(mults([]), []);
  assert.deepEqual(mults([row(300)]), ["2× +300%"], "4 is below 5: 2× only");
  // Positions without a usable P&L stay open but are not judged.
  for (const pnl of [null, undefined, "900", Number.NaN, Infinity]) assert.deepEqual(mults([row(pnl)]), []);
  assert.equal(watch.milestones.get("base:PEPE"), 2);

  // A stored map of the wrong shape counts as empty instead of breaking every check.
  for (const stored of [[2, 5], "10", 7, null, { "solana:X": "ten" }]) {
    const w = new position_watch.PositionWatch(stored);
    assert.equal(w.check([{ symbol: "X", pnlPct: 100 }], 0).events.length, 1, JSON.stringify(stored));
  }
  assert.deepEqual(
    new position_watch.PositionWatch({ "solana:X": 5 }).check([{ symbol: "X", pnlPct: 950 }], 0).events.map((e) => e.values.mult),
    ["10×"],
  );
});

test("a dump is 25 points below the 15-minute peak, once an hour per token", () => {
  const run = (watch, samples) =>
    samples.flatMap(([minute, rows]) =>
      watch
        .check(rows, minute * MIN)
        .events.filter((e) => e.kind === "big_dump")
        .map((e) => `${minute}: ${e.values.ticker} ${e.values.pct}`),
    );
  const pos = (pnlPct, mint = "Mint1") => ({ symbol: "WIF", pnlPct, mint });
  const watch = new position_watch.PositionWatch({});
  assert.deepEqual(
    run(watch, [
      [0, [pos(100)]],
      [3, [pos(90)]],
      [6, [pos(80)]],
      [9, [pos(74)]],
      [19, [pos(60)]],
    ]),
    ["9: $WIF \u221226%"],
  );
  assert.deepEqual(run(new position_watch.PositionWatch({}), [[0, [pos(100)]], [16, [pos(70)]]]), [], "the peak aged out");

  // Two tokens with one symbol on one chain (a copycat beside the real one) are judged apart.
  const copycats = new position_watch.PositionWatch({});
  const twins = [pos(100, "RealMint"), pos(0, "FakeMint")];
  assert.deepEqual(run(copycats, [[0, twins], [2, twins], [70, twins]]), []);
  // Without mints the symbol is all there is to go by.
  assert.deepEqual(run(new position_watch.PositionWatch({}), [[0, [pos(100, undefined)]], [1, [pos(70, undefined)]]]), [
    "1: $WIF \u221230%",
  ]);
});

test("a poll's milestone is stored and spoken; a failed or unlinked reply raises nothing", async () => {
  start_at(at(10), { "zimo.milestones": "not json" });
  companion.companion_timers(hooks);
  positions = { linked: true, open: [{ symbol: "BONK", pnlPct: 110, mint: "Bonk1" }] };
  await companion.position_check();
  assert.equal(store.getItem("zimo.milestones"), '{"solana:BONK":2}');
  assert.ok(said());
  assert.equal(el("bubble").className, "good clickable");
  bubble.hide_bubble(true);

  const refused = () => Promise.reject("E_NET");
  for (const reply of [{ linked: false, open: [{ symbol: "X", pnlPct: 900 }] }, null, refused]) {
    bridge.set_bridge(fake_bridge({ positions: reply }));
    await companion.position_check();
    assert.equal(said(), null, String(reply));
  }
  assert.equal(store.getItem("zimo.milestones"), '{"solana:BONK":2}');
});
