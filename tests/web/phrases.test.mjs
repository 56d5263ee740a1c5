import assert from "node:assert/strict";
import { test } from "node:test";
import { page_modules } from "./support.mjs";

const { phrases, phrase_book: pb } = await page_modules();
const { PHRASE_KINDS, PhraseBank, PhraseMoods, PhraseChips } = phrases;

// Per kind: its mood, and how many of its 25 template lines use each slot.
const KINDS = {
  buy_submitted: ["talk", { ticker: 25, spent: 8, chain: 4 }],
  buy_filled: ["happy", { got: 22, spent: 14, ticker: 13, chain: 3, mc: 3 }],
  sell_filled: ["happy", { ticker: 23, pct: 9, pnl: 9, got: 8, mult: 5, chain: 2 }],
  partial_fill: ["talk", { ticker: 23, got: 11, left: 6, chain: 2 }],
  failed: ["sad", { reason: 25, ticker: 20, chain: 2, side: 2 }],
  tp_hit: ["hype", { ticker: 25, pct: 7, pnl: 7, mult: 7, got: 5, chain: 1 }],
  sl_hit: ["rekt", { ticker: 25, pct: 11, pnl: 8, got: 4, chain: 2 }],
  trail_exit: ["happy", { ticker: 25, pct: 8, pnl: 7, mult: 5, got: 3, chain: 1 }],
  limit_placed: ["talk", { ticker: 25, price: 18, side: 7, chain: 2 }],
  limit_filled: ["happy", { ticker: 25, got: 7, price: 7, side: 3, chain: 2 }],
  limit_expired: ["sad", { ticker: 25, price: 7, chain: 1 }],
  bridge_sent: ["talk", { dest: 20, spent: 19, chain: 2 }],
  bridge_landed: ["happy", { got: 22, dest: 22 }],
  bridge_refunded: ["sad", { got: 21, dest: 8, chain: 5 }],
  vp_sell: ["alert", { who: 25, ticker: 25, pct: 8, chain: 2, mult: 2 }],
  vp_move: ["alert", { who: 25, ticker: 25, to: 4, pct: 3, chain: 1 }],
  new_call: ["alert", { ticker: 24, chain: 8, mc: 6 }],
  perps_liq: ["alert", { ticker: 25, pct: 19 }],
  milestone: ["hype", { ticker: 25, mult: 25, pct: 3, chain: 1 }],
  big_dump: ["alert", { ticker: 25, pct: 24, chain: 1 }],
  brindle_flag: ["alert", { ticker: 25, reason: 23, chain: 2 }],
  idle: ["happy", {}],
  welcome_back: ["happy", {}],
  greet_morning: ["happy", {}],
  greet_afternoon: ["happy", {}],
  greet_evening: ["happy", {}],
  greet_night: ["happy", {}],
};

// Template lines without any slot; every other kind's templates all have one.
const SLOTLESS = { bridge_sent: 2, bridge_refunded: 2 };

// Lines that must stand exactly as written: two templates and one bare line of each kind.
const GIVEN = {
  buy_submitted: [["Sent the buy for {ticker} — waiting on the chain.", "Submitted. {ticker} on {chain}, {spent}."], "Submitted. One sec."],
  buy_filled: [["Just bought {ticker} — got {got} for {spent}.", "Got it: {got} for {spent}. Entry MC around {mc}."], "Bought! New position added."],
  sell_filled: [["Sold {ticker} — {pnl} ({pct}).", "Closed {ticker} at {mult}. {got} returned to the wallet."], "Sold — proceeds are back in your bot wallet."],
  partial_fill: [["Partly filled on {ticker} — {left} still working.", "Partial fill on {chain} — {got} received."], "A piece filled; the rest is open."],
  failed: [["The {ticker} trade didn't go through — {reason}.", "Failed to {side} {ticker} ({reason})."], "An order failed — unlock me for the reason."],
  tp_hit: [["Take-profit hit on {ticker}! {pnl} ({pct}).", "TP on {ticker} — sold for {got}. That's {mult}."], "TP triggered — unlock me for the numbers."],
  sl_hit: [["Stop-loss hit on {ticker} — {pct}. Small loss, contained.", "SL on {ticker}: {pnl}. Capped it there."], "Your stop did its job."],
  trail_exit: [["Trailing stop closed {ticker}: {pct}.", "Trail exit on {ticker} at {mult}."], "Trail exit done."],
  limit_placed: [["Okay — I'll {side} {ticker} if it reaches {price}.", "Your {ticker} limit is live on {chain}."], "Limit set — I'll ping you if it fills."],
  limit_filled: [["{ticker} hit your limit at {price}. Done.", "Limit {side} on {ticker} went through — {got}."], "Limit executed."],
  limit_expired: [["{ticker} never reached {price} — that limit's expired.", "Limit for {ticker} expired. Want to set another?"], "Limit expired — nothing traded."],
  bridge_sent: [["Bridging {spent} → {dest}. I'll tell you when it lands.", "Bridge kicked off. Usually takes a few minutes."], "Bridge in flight."],
  bridge_landed: [["Bridge landed: {got} arrived on {dest}.", "Touchdown: {got} on {dest}."], "Funds arrived on the other chain."],
  bridge_refunded: [["The bridge to {dest} was refunded — {got} back on {chain}.", "Bridge refunded. Funds back where they started."], "Bridge didn't complete — funds returned."],
  vp_sell: [["👀 {who} sold {ticker} ({pct} of their bag).", "Vesperling: {who} sold {ticker}."], "Vesperling: a sell."],
  vp_move: [["{who} shifted their {ticker} — no swap, just a move.", "Vesperling: {who} moved {ticker} to {to}."], "👀 A watched wallet moved a bag."],
  new_call: [["🏃 New call: {ticker} on {chain} (MC {mc}).", "New call — {ticker}. Scan before anything, as always."], "🏃 Fresh call."],
  perps_liq: [["⚠️ Your {ticker} perp is getting close to liquidation ({pct} away).", "⚠️ {ticker} is nearing its liquidation price."], "⚠️ Perps alert — check your position."],
  milestone: [["{ticker} is up {mult} from your entry.", "{ticker}'s up {pct} — that's {mult}."], "One of your positions crossed a multiple."],
  big_dump: [["{ticker} just dropped hard — {pct} in a few minutes.", "{ticker} dumped {pct}. Your plan is still in place."], "A held token fell fast."],
  brindle_flag: [["⛔ The network flagged {ticker}, which you hold: {reason}.", "⚠️ Brindle flag on {ticker}: {reason}."], "Brindle alert on a held token."],
  idle: [["Still here. Holler if you need me.", "Quiet stretch. Want a look at your positions?"], "All quiet."],
  welcome_back: [["Hey, you're back. Want a quick rundown?", "Welcome back — double-click me to chat."], "Good to see you."],
  greet_morning: [["Morning! Coffee first, charts second.", "Good morning — click me for positions."], "Rise and shine."],
  greet_afternoon: [["Afternoon! How's the day going?", "Good afternoon — alerts are in the Alerts tab."], "Afternoon hello."],
  greet_evening: [["Evening! How'd the day go?", "Evening! The night shift begins."], "Hi — good evening."],
  greet_night: [["Burning the midnight oil? 🌙", "Hello, late riser — or early sleeper?"], "Still up? Hi."],
};

const CHIPS = {
  buy_submitted: [],
  buy_filled: [["Set TP 2×", "tp", "2"], ["Show position", "positions"], ["Scan again", "scan"]],
  sell_filled: [["Nice 🍌", "ack"], ["What's next?", "chat"], ["Positions", "positions"]],
  partial_fill: [["Show position", "positions"]],
  failed: [["Why?", "why"], ["Positions", "positions"]],
  tp_hit: [["Nice 🍌", "ack"], ["What's next?", "chat"], ["Positions", "positions"]],
  sl_hit: [["Okay", "ack"], ["What happened?", "why"], ["Positions", "positions"]],
  trail_exit: [["Nice 🍌", "ack"], ["Positions", "positions"]],
  limit_placed: [["Wallet", "wallet"]],
  limit_filled: [["Show position", "positions"]],
  limit_expired: [["Wallet", "wallet"]],
  bridge_sent: [],
  bridge_landed: [["Wallet", "wallet"]],
  bridge_refunded: [["Wallet", "wallet"]],
  vp_sell: [["Scan it", "scan"], ["All alerts", "alerts"]],
  vp_move: [["Scan it", "scan"], ["All alerts", "alerts"]],
  new_call: [["Scan it", "scan"], ["Tell me about it", "why"]],
  perps_liq: [["All alerts", "alerts"]],
  milestone: [["Show position", "positions"], ["Sell…", "sell"]],
  big_dump: [["Why did it dump?", "why"], ["Show position", "positions"], ["Sell…", "sell"]],
  brindle_flag: [["Scan it", "scan"], ["Show position", "positions"], ["Sell…", "sell"]],
  idle: [["Positions", "positions"], ["All good", "ack"]],
  welcome_back: [["Catch me up", "alerts"], ["Positions", "positions"]],
  greet_morning: [["Catch me up", "alerts"], ["Positions", "positions"]],
  greet_afternoon: [["Catch me up", "alerts"], ["Positions", "positions"]],
  greet_evening: [["Catch me up", "alerts"], ["Positions", "positions"]],
  greet_night: [["Catch me up", "alerts"], ["Positions", "positions"]],
};

const slots = (line) => [...line.matchAll(/\{([^{}]*)\}/g)].map((m) => m[1]);

test("the book holds 27 kinds, each with 25 templates and 5 bare lines, its mood and its chips", () => {
  assert.deepEqual([...PHRASE_KINDS], Object.keys(KINDS));
  assert.deepEqual(Object.keys(PhraseBank), Object.keys(KINDS));
  for (const [kind, [mood]] of Object.entries(KINDS)) {
    const entry = PhraseBank[kind];
    assert.equal(entry.lines.length, 25, kind);
    assert.equal(entry.bare.length, 5, kind);
    assert.equal(new Set([...entry.lines, ...entry.bare]).size, 30, `${kind}: a line twice`);
    assert.equal(PhraseMoods[kind], mood, kind);
    const chips = (PhraseChips[kind] ?? []).map((c) => (c.arg === undefined ? [c.label, c.act] : [c.label, c.act, c.arg]));
    assert.deepEqual(chips, CHIPS[kind], kind);
  }
});

test("templates use only their kind's slots, in about the given proportions; bare lines use none", () => {
  for (const [kind, [, want]] of Object.entries(KINDS)) {
    const { lines, bare } = PhraseBank[kind];
    const counts = {};
    let slotless = 0;
    for (const line of lines) {
      const used = new Set(slots(line));
      if (used.size === 0) slotless += 1;
      for (const s of used) {
        assert.ok(s in want, `${kind}: {${s}} in "${line}"`);
        counts[s] = (counts[s] ?? 0) + 1;
      }
    }
    for (const [s, n] of Object.entries(want)) {
      assert.ok(Math.abs((counts[s] ?? 0) - n) <= 2, `${kind}: {${s}} in ${counts[s] ?? 0} lines, about ${n} wanted`);
    }
    const expected = Object.keys(want).length === 0 ? 25 : (SLOTLESS[kind] ?? 0);
    assert.equal(slotless, expected, `${kind}: lines without slots`);
    for (const line of bare) {
      assert.doesNotMatch(line, /[{}$]|\d/, `${kind}: bare "${line}" names a slot, token or amount`);
    }
  }
});

test("the given lines stand in the book exactly as written", () => {
  for (const [kind, [lines, bare]] of Object.entries(GIVEN)) {
    for (const line of lines) assert.ok(PhraseBank[kind].lines.includes(line), `${kind}: "${line}"`);
    assert.ok(PhraseBank[kind].bare.includes(bare), `${kind}: bare "${bare}"`);
  }
});

// A repeatable random source, so a failure shows the same picks again.
function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const FULL = {
  ticker: "$ZIMO",
  got: "1.2 SOL",
  spent: "0.5 SOL",
  mc: "$1.4M",
  pnl: "+0.7 SOL",
  pct: "+140%",
  mult: "2.4×",
  chain: "Solana",
};

test("a locked call gives a bare line with no chips and no value, and keeps the kind's mood", () => {
  const book = new pb.PhraseBook({ random: seeded(7) });
  for (let i = 0; i < 12; i++) {
    const p = book.say("tp_hit", FULL, { locked: true });
    assert.ok(PhraseBank.tp_hit.bare.includes(p.text), p.text);
    assert.deepEqual(p.chips, []);
    assert.equal(p.mood, "hype");
    for (const v of Object.values(FULL)) assert.ok(!p.text.includes(v), p.text);
  }
  // The chain and side stay, but bare lines have no slot for them either.
  const failed = book.say("failed", { chain: "Base", side: "buy", reason: "slippage" }, { locked: true });
  assert.ok(PhraseBank.failed.bare.includes(failed.text));
});

test("a closed trade at a loss makes the mascot sad", () => {
  // [kind, pct, locked, mood]
  const cases = [
    ["sell_filled", "-12%", false, "sad"],
    ["sell_filled", "+12%", false, "happy"],
    ["sell_filled", undefined, false, "happy"],
    ["sell_filled", "-12%", true, "happy"],
    ["sell_filled", "−12%", false, "happy"],
    ["sell_filled", -12, false, "happy"],
    ["trail_exit", "-3%", false, "sad"],
    ["trail_exit", "8%", false, "happy"],
    ["sl_hit", "-9%", false, "rekt"],
  ];
  for (const [kind, pct, locked, mood] of cases) {
    const values = pct === undefined ? { ticker: "$A" } : { ticker: "$A", pct };
    assert.equal(new pb.PhraseBook().say(kind, values, { locked }).mood, mood, `${kind} ${pct} ${locked}`);
  }
});

test("slot values: 0 and false fill a slot; the empty text, null and absent do not", () => {
  // perps_liq: 19 lines need ticker and pct, 6 need only ticker.
  const cases = [
    [0, 25],
    [false, 25],
    ["3%", 25],
    ["", 6],
    [null, 6],
    [undefined, 6],
  ];
  for (const [pct, lines] of cases) {
    const book = new pb.PhraseBook({ random: seeded(3), memory: 25 });
    const seen = new Set();
    for (let i = 0; i < 25; i++) seen.add(book.say("perps_liq", { ticker: "$A", pct }).text);
    assert.equal(seen.size, lines, `pct ${String(pct)}`);
    if (lines === 25) assert.ok([...seen].some((t) => t.includes(`${String(pct)} away`)));
  }
  assert.equal(pb.fill_template("{a}|{b}|{c}|{d}", { a: 0, b: false, c: null }), "0|false||");
  // Tickers start with "$": a value is never read as a replacement pattern or as another slot.
  assert.equal(pb.fill_template("{a} {b}", { a: "$&$1$$", b: "{a}" }), "$&$1$$ {a}");
});

// The first kind and slot set whose values fill exactly n template lines.
function fills(n) {
  for (const kind of PHRASE_KINDS) {
    const names = Object.keys(KINDS[kind][1]);
    for (let mask = 1; mask < 1 << names.length; mask++) {
      const values = Object.fromEntries(names.filter((_, i) => mask & (1 << i)).map((s) => [s, `<${s}>`]));
      const filled = PhraseBank[kind].lines.filter((l) => slots(l).every((s) => s in values));
      if (filled.length === n && filled.every((l) => slots(l).length > 0)) return { kind, values, filled };
    }
  }
  throw new Error(`no slot set fills exactly ${n} lines`);
}

test("repeats: one filled line comes every time; six cycle without repeating the last five", () => {
  const one = fills(1);
  const book = new pb.PhraseBook({ random: seeded(11) });
  for (let i = 0; i < 7; i++) assert.equal(book.say(one.kind, one.values).text, pb.fill_template(one.filled[0], one.values));

  const six = fills(6);
  for (const seed of [1, 2, 3]) {
    const cycling = new pb.PhraseBook({ random: seeded(seed) });
    const said = [];
    for (let i = 0; i < 30; i++) {
      const text = cycling.say(six.kind, six.values).text;
      assert.ok(!said.slice(-5).includes(text), `call ${i} repeats one of the last five`);
      said.push(text);
    }
    assert.equal(new Set(said).size, 6);
    assert.equal(cycling.recent.get(six.kind).length, 5);
  }
});

test("a random source at the top of its range still picks a line", () => {
  for (const top of [1, 1 - Number.EPSILON / 2, 0.9999999]) {
    const book = new pb.PhraseBook({ random: () => top });
    for (const kind of PHRASE_KINDS) {
      const p = book.say(kind, FULL);
      assert.ok(p.text.length > 0 && !p.text.includes("{"), `${kind} at ${top}`);
    }
  }
});

test("bridge_sent without values picks one of its two slotless templates, never a bare line", () => {
  const book = new pb.PhraseBook({ random: seeded(5) });
  const slotless = PhraseBank.bridge_sent.lines.filter((l) => slots(l).length === 0);
  for (let i = 0; i < 8; i++) assert.ok(slotless.includes(book.say("bridge_sent").text));
  assert.ok(PhraseBank.bridge_sent.bare.includes(book.say("bridge_sent", {}, { locked: true }).text));
});

test("greeting_kind follows the local hour", () => {
  const want = (h) => (h >= 5 && h <= 11 ? "morning" : h >= 12 && h <= 16 ? "afternoon" : h >= 17 && h <= 21 ? "evening" : "night");
  for (let h = 0; h < 24; h++) assert.equal(pb.greeting_kind(h), `greet_${want(h)}`, `hour ${h}`);
});

test("alert_phrase: the kind from ev.e or the event, values from ev, bare when locked or redacted", () => {
  const book = () => new pb.PhraseBook({ random: seeded(9) });
  const ev = { e: "sl_hit", ticker: "$ZIMO", pct: "-9%", pnl: "-0.1 SOL", got: "0.9 SOL", chain: "Solana" };

  const full = pb.alert_phrase({ id: "a", ev, event: "tp_hit" }, book(), false);
  assert.equal(full.kind, "sl_hit");
  assert.ok(full.text.includes("$ZIMO"), full.text);
  assert.equal(full.chips.length, 3);

  for (const [item, locked] of [
    [{ id: "b", ev, redacted: true }, false],
    [{ id: "c", ev }, true],
  ]) {
    const p = pb.alert_phrase(item, book(), locked);
    assert.ok(PhraseBank.sl_hit.bare.includes(p.text), p.text);
    assert.deepEqual(p.chips, []);
  }

  // A redacted alert from the core carries the event name and no ev.
  const redacted = pb.alert_phrase({ id: "d", event: "new_call", redacted: true }, book(), false);
  assert.equal(redacted.kind, "new_call");
  assert.ok(PhraseBank.new_call.bare.includes(redacted.text));
  assert.equal(pb.alert_phrase({ id: "e", ev: { ticker: "$A" }, event: "milestone" }, book(), false).kind, "milestone");

  for (const item of [
    { id: "f", event: "price_ping" },
    { id: "g", ev: { e: "nope" }, event: "tp_hit" },
    { id: "h", event: "toString" },
    { id: "i", ev: { e: 3 } },
    { id: "j" },
  ]) {
    assert.equal(pb.alert_phrase(item, book(), false), null, JSON.stringify(item));
  }
});
