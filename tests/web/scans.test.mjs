import assert from "node:assert/strict";
import { afterEach, beforeEach, mock, test } from "node:test";
import { install_document } from "./fake_dom.mjs";
import { memory_store, page_modules } from "./support.mjs";

const { market_text: mt, scan_store, scans, storage } = await page_modules();

const EVM = "0x52908400098527886E0F7030069857D2E4169EE7";
const SOL = "7EcDhSYGxXyscszYEp35KHN8vvw3svAuLKTzXwCFLtV";
const DAY = 86_400_000;
const T0 = 1_800_000_000_000;

// A host whose bridge answers from `answers` and whose chat and bubble only record.
function fake_host(answers = {}, { open = false, allowed = true } = {}) {
  const h = {
    calls: [],
    said: [],
    moods: [],
    turns: [],
    messages: [],
    now: T0,
    open,
    allowed,
    invoke(cmd, args) {
      h.calls.push({ cmd, args });
      const a = answers[cmd];
      return Promise.resolve().then(() => (typeof a === "function" ? a(args) : a));
    },
    say: (text, options) => h.said.push({ text, ...options }),
    set_mood: (mood, ms) => h.moods.push([mood, ms]),
    panel_open: () => h.open,
    open_chat: () => (h.open = true),
    error_text: async (e) => String(e),
    watch_allowed: () => h.allowed,
    chat: {
      add_message(who, text) {
        const el = document.createElement("div");
        el.className = `m ${who}`;
        el.textContent = text;
        h.messages.push(el);
        return el;
      },
      show_typing: (el) => (el.textContent = "Zimo is typing"),
      type_out: async (el, text) => {
        el.textContent = text;
      },
      follow_log() {},
      follow() {},
      add_turn: (role, text) => h.turns.push({ role, text }),
      send_to_agent: (text) => h.turns.push({ role: "user", text, sent: true }),
      input_seen() {},
    },
  };
  Object.defineProperty(h, "now_fn", { value: () => h.now });
  return h;
}

let store;
function install(h, stored = {}) {
  store = memory_store(stored);
  storage.set_store(store);
  scans.install_scans({ ...h, now: () => h.now });
  return h;
}
const card = (over = {}) => ({ card: { symbol: "PEPE", verdict: "green", headline: "Looks fine", mcUsd: 1_000_000, liqUsd: 50_000, ...over } });
const settle = () => new Promise((r) => setImmediate(r));
const last_zimo = (h) => h.messages.filter((m) => m.className.includes("zimo")).at(-1);
const buttons = (el) => el.all("button").map((b) => b.textContent);

beforeEach(() => {
  install_document();
});

afterEach(() => {
  storage.set_store(null);
  mock.timers.reset();
});

test("chain words and address forms pick the chain; only a bare 0x address asks where it lives", async () => {
  const cases = [
    [SOL, null, [], "solana"],
    [EVM, "rh", [], "robinhood"],
    [EVM, "robinhood chain", [], "robinhood"],
    [EVM, "Base", [], "base"],
    [EVM, "basement", ["where_is"], "base"],
    [EVM, "eth", [], "ethereum"],
    [EVM, "mainnet", [], "ethereum"],
    [EVM, "hyperliquid", [], "elysium"],
    [SOL, "sol", [], "solana"],
    ["0Xabc", null, ["where_is"], "base"],
    [EVM, null, ["where_is"], "base"],
    [EVM, "polygon", ["where_is"], "base"],
  ];
  for (const [address, word, before, chain] of cases) {
    const h = install(fake_host({ where_is: { kind: "one", options: [{ chain: "base", liqUsd: 1, checked: true }] }, scan: card() }));
    await scans.scan_token(address, word);
    await settle();
    assert.deepEqual(h.calls.map((c) => c.cmd), [...before, "scan"], `${address} ${word}`);
    assert.equal(h.calls.at(-1).args.chain, chain ?? "base", `${address} ${word}`);
    assert.equal(h.calls.at(-1).args.tokenAddress, address);
  }
});

test("a reply that is not an object ends in Retry, and the waiting bubble is replaced", async () => {
  const cases = [
    ["where_is", EVM, { where_is: null }, "Couldn't tell which chain 0x5290…9EE7 is on: the service sent no answer"],
    ["where_is", EVM, { where_is: "x" }, "Couldn't tell which chain"],
    ["scan", SOL, { scan: null }, "Couldn't scan 7EcDhS…FLtV on Solana: the service sent no answer"],
    ["scan", SOL, { scan: { card: null } }, "Couldn't scan"],
    ["scan", SOL, { scan: () => Promise.reject("E_NET") }, "Couldn't scan 7EcDhS…FLtV on Solana: E_NET"],
  ];
  for (const [what, address, answers, text] of cases) {
    const h = install(fake_host(answers));
    await scans.scan_token(address);
    await settle();
    const msg = last_zimo(h);
    assert.ok(msg.className.includes("err"), what);
    assert.ok(msg.textContent.startsWith(`⚠️ ${text}`), msg.textContent);
    assert.deepEqual(buttons(msg), ["Retry"]);
    assert.equal(h.said[0].text.startsWith("Scanning "), true);
    assert.equal(h.said[0].ms, 0);
    assert.equal(h.said.at(-1).level, "bad");
    assert.ok(h.said.at(-1).text.startsWith(text));
    // Retry scans again without a second "scan …" line from the user.
    const users = h.messages.filter((m) => m.className === "m user").length;
    msg.all("button")[0].dispatch("click");
    await settle();
    assert.equal(h.messages.filter((m) => m.className === "m user").length, users);
    assert.equal(h.calls.filter((c) => c.cmd === what).length, 2);
  }
});

test("a chain lookup with several answers offers chips and keeps the lookup in the history", async () => {
  const reply = {
    kind: "unknown",
    options: [
      { chain: "base", liqUsd: 84_000, checked: true },
      { chain: "ethereum", liqUsd: 0, checked: false },
    ],
  };
  const h = install(fake_host({ where_is: reply, scan: card() }));
  await scans.scan_token(EVM);
  await settle();
  const msg = last_zimo(h);
  assert.deepEqual(buttons(msg), ["🔵 Base · $84.0K liq ⭐", "🔹 Ethereum · couldn't check"]);
  assert.equal(h.said.at(-1).ms, 20_000);
  assert.equal(h.said.at(-1).level, undefined);
  assert.deepEqual(h.turns.map((t) => t.role), ["user", "assistant"]);
  msg.all("button")[1].dispatch("click");
  await settle();
  assert.deepEqual(h.calls.at(-1), { cmd: "scan", args: { chain: "ethereum", tokenAddress: EVM } });
  assert.equal(h.messages.filter((m) => m.className === "m user").at(-1).textContent, "🔹 Ethereum");

  const none = install(fake_host({ where_is: { kind: "none", options: [], searched: ["base", "ethereum"] } }));
  await scans.scan_token(EVM);
  await settle();
  assert.ok(last_zimo(none).textContent.endsWith("isn't a token on Base or Ethereum — double-check the address?"));
  assert.deepEqual(buttons(last_zimo(none)), []);
  assert.equal(none.said.at(-1).level, "warn");
  assert.equal(none.said.at(-1).ms, 9000);
});

test("a scan writes its card, remembers it once per address and chain, and speaks it when closed", async () => {
  const h = install(fake_host({ scan: card({ verdict: "red", headline: "Honeypot" }) }));
  await scans.scan_token(EVM, "base");
  await settle();
  assert.equal(
    last_zimo(h).textContent.split("Buy")[0],
    `**$PEPE** · 🔵 Base · ⛔ RED\nHoneypot\nMC $1.00M · liq $50.0K\n\`${EVM}\``,
  );
  assert.deepEqual(buttons(last_zimo(h)), ["Buy", "Tell me about it", "👁 Watch"]);
  assert.deepEqual(h.moods, [["sad", 2000]]);
  const spoken = h.said.at(-1);
  assert.equal(spoken.text, "$PEPE · 🔵 Base · ⛔ RED\nHoneypot\nMC $1.00M · liq $50.0K");
  assert.equal(spoken.level, "bad");
  assert.deepEqual(spoken.actions.map((a) => a[0]), ["Buy", "Tell me about it", "👁 Watch", "Open chat"]);
  assert.ok(h.turns[1].text.startsWith(`[I scanned $PEPE ${EVM} on Base (you asked): ⛔ RED — Honeypot, MC $1.00M.]\n`));

  h.now += 1000;
  await scans.scan_token(EVM.toLowerCase(), "base");
  await settle();
  for (let i = 0; i < 10; i++) await scans.scan_token(`So1${i}`, null, "menu");
  await settle();
  const kept = JSON.parse(store.data.get("zimo.scans"));
  assert.equal(kept.length, 10);
  assert.equal(kept.at(-1).address, "So10", "the 11th distinct scan drops the oldest");
  assert.ok(!kept.some((s) => s.address === EVM));
});

test("stored lists of the wrong shape load without their bad entries", () => {
  const good = { address: SOL, chain: "solana", verdict: "green", headline: "ok", at: T0 - 1000, via: "typed" };
  const scans_text = JSON.stringify([
    null,
    7,
    "x",
    [],
    { ...good, address: 5 },
    { ...good, chain: "polygon" },
    { ...good, at: "yesterday" },
    { ...good, at: null },
    { ...good, at: T0 - DAY },
    { ...good, address: "no-headline", headline: undefined },
    good,
  ]);
  const loaded = scan_store.load_scans(scans_text, T0);
  assert.deepEqual(loaded.map((s) => s.address), ["no-headline", SOL]);
  assert.equal(loaded[0].headline, "");
  for (const text of [null, "", "{", "{}", "null", '"[]"']) assert.deepEqual(scan_store.load_scans(text, T0), []);

  const w = { address: EVM, chain: "base", verdict: "green", mcUsd: 5, until: T0 + 1 };
  const watch_text = JSON.stringify([null, { ...w, until: "later" }, { ...w, until: null }, { ...w, until: T0 - 1 }, { ...w, chain: 1 }, w]);
  assert.deepEqual(scan_store.load_watch(watch_text, T0), [w]);

  // Replaying what loaded never throws, and every kept scan shows with its chips.
  const h = install(fake_host(), { "zimo.scans": scans_text, "zimo.watch": watch_text });
  scans.replay_scans();
  assert.equal(h.messages.length, 4);
  assert.equal(scans.scan_state.watch.length, 1);
});

test("the watch list alerts on a 25% move or a turn to red, then keeps the new baseline", async () => {
  mock.timers.enable({ apis: ["setInterval", "setTimeout"] });
  let reply = card({ mcUsd: 1_000_000 });
  const h = install(fake_host({ scan: () => reply }, { open: true }));
  scans.watch_token({ address: EVM, chain: "base", symbol: "PEPE", verdict: "green", mcUsd: 1_000_000, at: T0, via: "typed" });
  scans.watch_token({ address: EVM, chain: "base", symbol: "PEPE", verdict: "green", mcUsd: 1_000_000, at: T0, via: "typed" });
  assert.equal(h.said.at(-1).text, "Already watching $PEPE. 👁");
  scans.watch_token({ address: SOL, chain: "solana", verdict: "red", at: T0, via: "typed" });
  const timer = scans.start_watch_timer();
  const tick = async () => {
    h.now += scans.WATCH_TICK_MS;
    mock.timers.tick(scans.WATCH_TICK_MS);
    for (let i = 0; i < 5; i++) await settle();
  };

  reply = card({ mcUsd: 1_300_000, verdict: "red", headline: "Dev sold" });
  await tick();
  // The token already red when it was added stays quiet; the other one turned red.
  const alerts = h.said.filter((s) => s.alert);
  assert.deepEqual(alerts.map((s) => s.text), ["👁 $PEPE just turned ⛔ RED: Dev sold"]);
  assert.equal(alerts[0].level, "bad");
  assert.deepEqual(alerts[0].actions.map((a) => a[0]), ["Tell me why", "Stop watching"]);

  reply = card({ mcUsd: 1_690_000, verdict: "red" });
  await tick();
  assert.equal(h.said.at(-1).text, "👁 $PEPE pumped +30% — MC $1.30M → $1.69M");
  reply = card({ mcUsd: 1_300_000, verdict: "red" });
  const before = h.said.length;
  await tick();
  assert.equal(h.said.length, before, "a fall of 23% from the new baseline is quiet");

  h.allowed = false;
  reply = card({ mcUsd: 9_000_000, verdict: "red" });
  await tick();
  assert.equal(h.said.length, before, "nothing is rescanned while locked or paused");
  h.allowed = true;

  const scans_before = h.calls.length;
  for (let i = 0; i < 144; i++) await tick();
  assert.deepEqual(JSON.parse(store.data.get("zimo.watch")), [], "entries run out after 24 h");
  assert.ok(h.calls.length - scans_before < 2 * 144);
  clearInterval(timer);
});

test("a sixth watched token drops the oldest", () => {
  const h = install(fake_host({}, { open: true }));
  for (let i = 0; i < 6; i++) scans.watch_token({ address: `T${i}`, chain: "solana", verdict: "", at: T0, via: "typed" });
  assert.deepEqual(scans.scan_state.watch.map((e) => e.address), ["T1", "T2", "T3", "T4", "T5"]);
  assert.equal(JSON.parse(store.data.get("zimo.watch")).length, 5);
  assert.equal(h.said.length, 0, "with the panel open the chat says it");
});

test("text rules", () => {
  const usd = [[999.4, "$999"], [1000, "$1.0K"], [84_000, "$84.0K"], [1_000_000, "$1.00M"], [2_345_000_000, "$2.35B"]];
  for (const [v, s] of usd) assert.equal(mt.usd_short(v), s);
  assert.equal(mt.short_hash("0x1234567890ab"), "0x1234567890ab");
  assert.equal(mt.short_hash("0x1234567890abcd"), "0x1234…abcd");
  // A headline that only repeats the verdict is left out, and so is an empty one.
  assert.equal(mt.scan_card_text({ verdict: "green", headline: " no red flags " }, "solana", SOL), `**7EcDhS…FLtV** · ◎ Solana · ✅ No red flags found\n\`${SOL}\``);
  assert.equal(mt.watch_change_text({ address: EVM, verdict: "amber", mcUsd: 1_000_000 }, { verdict: "amber", mcUsd: 750_000 }), "👁 0x5290…9EE7 dumped -25% — MC $1.00M → $750.0K");
  assert.equal(mt.watch_change_text({ address: EVM, verdict: "amber" }, { verdict: "amber", mcUsd: 750_000 }), null);
});

test("the transcript sets service texts as plain text, marks and controls taken out", async () => {
  const { chat_log } = await page_modules();
  const log = document.getElementById("log");
  const m = chat_log.add_message("zimo", "**$X** <img src=x onerror=alert(1)>\u202e`0xabc`");
  assert.equal(m.textContent, "$X <img src=x onerror=alert(1)>0xabc");
  // Only the renderer's own bold and code spans and text: nothing of the reply became an element.
  assert.deepEqual(m.children.map((c) => c.tagName), ["B", "#TEXT", "CODE"]);
  chat_log.show_typing(m);
  mock.timers.enable({ apis: ["setInterval", "setTimeout", "Date"] });
  const typed = chat_log.type_out(m, "**done**");
  mock.timers.tick(3600);
  await typed;
  assert.equal(m.textContent, "done");
  assert.deepEqual(log.children, [m]);
});
