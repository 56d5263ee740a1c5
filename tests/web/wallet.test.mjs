import assert from "node:assert/strict";
import { afterEach, beforeEach, mock, test } from "node:test";
import { FakeElement, install_document, texts } from "./fake_dom.mjs";
import { fake_bridge, page_modules } from "./support.mjs";

const { bridge, wallet, wallet_qr, wallet_text } = await page_modules();

// What the wallet view needs of an element beyond the shared fake: removal, a sibling after
// it, and a canvas that records what is drawn.
FakeElement.prototype.remove = function () {
  this.parentNode?.children.splice(this.parentNode.children.indexOf(this), 1);
  this.parentNode = null;
};
FakeElement.prototype.after = function (node) {
  const parent = this.parentNode;
  node.parentNode?.children.splice(node.parentNode.children.indexOf(node), 1);
  node.parentNode = parent;
  parent.children.splice(parent.children.indexOf(this) + 1, 0, node);
};
FakeElement.prototype.getContext = function () {
  this.drawn ??= [];
  const drawn = this.drawn;
  return {
    fillStyle: "",
    fillRect(x, y, w, h) {
      drawn.push([this.fillStyle, x, y, w, h]);
    },
  };
};

test("countdown, balance and address texts", () => {
  const { countdown_text, balance_text, short_address } = wallet_text;
  for (const [ms, text] of [
    [125_000, "2:05"],
    [124_001, "2:05"],
    [60_000, "1:00"],
    [999, "0:01"],
    [0, "0:00"],
    [-5000, "0:00"],
  ]) {
    assert.equal(countdown_text(ms), text, String(ms));
  }
  for (const [value, text] of [
    [12.3456789, "12.3457 SOL"],
    [0.1234567, "0.123457 SOL"],
    [2, "2 SOL"],
    [0.000012, "0.000012 SOL"],
    [undefined, "—"],
    [null, "—"],
  ]) {
    assert.equal(balance_text(value, "SOL"), text, String(value));
  }
  assert.equal(short_address("0x1234567890abcdef1234"), "0x1234…1234");
});

test("a missing or broken expiry counts as two minutes from now", () => {
  const now = 1_000_000;
  assert.equal(wallet_text.expiry_or_default(now + 5000, now), now + 5000);
  for (const bad of [undefined, null, "1000", Number.NaN, Infinity, {}]) {
    assert.equal(wallet_text.expiry_or_default(bad, now), now + 120_000, String(bad));
  }
});

test("settings: the form's texts and the patch read back from them", () => {
  const settings = {
    buyPresetsSol: [0.1, 0.5],
    buySlippageBps: 150,
    sellSlippageBps: 300,
    exits: { enabled: true, tps: [{ mult: 2, sellPct: 25 }], slMult: 0.9, trailPct: null },
  };
  const f = wallet_text.settings_fields(settings, null);
  assert.equal(f.presets, "0.1, 0.5");
  assert.equal(f.buySlippage, "1.5");
  assert.equal(f.stopLoss, "10");
  assert.equal(f.trailing, "");
  assert.deepEqual(f.tps[0], { mult: "2", pct: "25" });
  assert.deepEqual(f.tps[1], { mult: "", pct: "" });

  // A prefill keeps row 1's percent, or takes 50 when it has none.
  assert.deepEqual(wallet_text.settings_fields(settings, 3).tps[0], { mult: "3", pct: "25" });
  assert.deepEqual(wallet_text.settings_fields({}, 2).tps[0], { mult: "2", pct: "50" });

  const patch = wallet_text.settings_patch({
    ...f,
    presets: "0.1, 0.25 , 0.5,,",
    buySlippage: "1.5",
    sellSlippage: "",
    tps: [
      { mult: "2", pct: "50" },
      { mult: "1", pct: "50" },
      { mult: "3", pct: "0" },
      { mult: "4", pct: "25" },
    ],
    stopLoss: "10",
    trailing: " ",
  });
  assert.deepEqual(patch, {
    buyPresetsSol: [0.1, 0.25, 0.5],
    buySlippageBps: 150,
    sellSlippageBps: 0,
    exits: {
      enabled: true,
      tps: [
        { mult: 2, sellPct: 50 },
        { mult: 4, sellPct: 25 },
      ],
      slMult: 0.9,
      trailPct: null,
    },
  });
  assert.equal(wallet_text.settings_patch({ ...f, buySlippage: "abc", trailing: "x" }).buySlippageBps, null);
});

test("the quote card's rows", () => {
  const rows = (q) => wallet_text.quote_rows(q).map((r) => `${r.term}=${r.value}`);
  assert.deepEqual(rows({ amountInUsd: 100, amountOutUsd: 99.5, costPct: 0.4567, etaSec: 61 }), [
    "Send=$100.00",
    "Receive=≈ $99.50",
    "Cost=0.46%",
    "Time=~2 min",
  ]);
  assert.deepEqual(rows({ etaSec: 0 }), ["Send=?", "Receive=?", "Cost=?", "Time=a few minutes"]);
});

test("the deposit QR code: level M, 4 px a module inside a 4-module margin", () => {
  const address = "0x52908400098527886E0F7030069857D2E4169EE7";
  const m = wallet_qr.qr_matrix(address);
  // 42 bytes at level M need version 3 (29 modules); at level L version 2 would hold them.
  assert.equal(m.size, 29);
  const canvas = wallet_qr.qr_canvas(address);
  assert.equal(canvas.width, 148);
  assert.equal(canvas.height, 148);
  assert.equal(canvas.className, "qr");
  assert.equal(canvas.attributes["aria-label"], `QR code for ${address}`);
  const [background, ...modules] = canvas.drawn;
  assert.deepEqual(background, ["#fff", 0, 0, 148, 148]);
  let dark = 0;
  for (let r = 0; r < m.size; r++) for (let c = 0; c < m.size; c++) dark += m.dark(r, c) ? 1 : 0;
  assert.equal(modules.length, dark);
  // The finder pattern's corner module sits just inside the margin.
  assert.deepEqual(modules[0], ["#000", 16, 16, 4, 4]);
});

// ---- the view against a fake core, on mock timers ----

let doc;
let fake;
let view;
let hooks;
let answers;

const flush = async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
};
const tick = async (ms) => {
  mock.timers.tick(ms);
  await flush();
};

const shows = (text) => texts(view).some((t) => t.includes(text));
const button_named = (label) => view.all("button").find((b) => b.textContent === label) ?? null;
const status_line = () => view.all("div").filter((d) => d.attributes.role === "status").at(-1);
const calls = (cmd) => fake.calls.filter((c) => c.cmd === cmd);

// Each answer is a value, a function of the arguments, or an Error whose message is the
// rejection string; wallet_call answers by action.
function install(table) {
  answers = table;
  const answer = (a, args) => {
    const v = typeof a === "function" ? a(args) : a;
    if (v instanceof Error) throw v.message;
    return v;
  };
  fake = fake_bridge({
    wallet_state: (args) => answer(answers.wallet_state, args),
    wallet_enable: (args) => answer(answers.wallet_enable, args),
    wallet_open: (args) => answer(answers.wallet_open, args),
    wallet_close: () => null,
    wallet_call: (args) => answer(answers[args.action], args.body),
  });
  bridge.set_bridge(fake);
}

const ENABLED = { enabled: true, keyMatches: true, session: false };
const OVERVIEW = {
  bridge: true,
  chains: [
    { chain: "base", name: "Base", unit: "ETH", wallets: [{ label: "Main", isDefault: true, balance: 0.5, address: "0xabc" }] },
    { chain: "sol", name: "Solana", unit: "SOL", wallets: [] },
  ],
  settings: {},
  trusted: [],
};

async function enter(entry = null) {
  wallet.open_wallet_view(view, hooks, entry);
  await flush();
}

async function open_with_pin(pin = "2580") {
  const form = view.all("form")[0];
  form.all("input")[0].value = pin;
  form.dispatch("submit");
  await flush();
}

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout", "setInterval", "Date"], now: 1_000_000 });
  doc = install_document();
  view = doc.getElementById("wallet");
  hooks = {
    said: [],
    moods: [],
    busy_runs: 0,
    busy(p) {
      this.busy_runs += 1;
      return p;
    },
    say(text, level) {
      hooks.said.push([text, level]);
    },
    react(mood) {
      hooks.moods.push(mood);
    },
    bio: () => false,
  };
});

afterEach(() => {
  wallet.close_wallet();
  mock.timers.reset();
});

test("enable: an answer without an expiry counts down two minutes and polls on multiples of 3 s", async () => {
  install({ wallet_state: { enabled: false, keyMatches: false, session: false }, wallet_enable: { enabled: false } });
  await enter();
  assert.ok(shows("💼 Wallet controls"));
  button_named("Enable wallet controls").dispatch("click");
  await flush();
  assert.equal(status_line().textContent, "Approve it in @quillmarbot — 2:00 left.");
  assert.deepEqual(hooks.said.at(-1), ["Check Telegram — I asked @quillmarbot for your OK. 📲", "info"]);
  const polls = () => calls("wallet_state").length - 1;
  assert.equal(polls(), 1); // 120 s left is a multiple of 3
  await tick(1000);
  await tick(1000);
  assert.equal(polls(), 1);
  await tick(1000);
  assert.equal(polls(), 2);
  assert.equal(status_line().textContent, "Approve it in @quillmarbot — 1:57 left.");

  // Approved: the entry runs again and asks for the PIN.
  answers.wallet_state = ENABLED;
  await tick(3000);
  assert.ok(shows("🔒 Wallet — PIN required"));
  assert.deepEqual(hooks.said.at(-1), ["Wallet controls are on. 💼 Your PIN opens them.", "good"]);
});

test("enable: a pending request counts down from its expiry; declined and expired end it", async () => {
  install({
    wallet_state: { enabled: false, keyMatches: false, pending: { expiresAt: Date.now() + 125_000 }, last: "rejected" },
  });
  await enter();
  assert.equal(button_named("Waiting for Telegram…").disabled, true);
  assert.equal(status_line().textContent, "Approve it in @quillmarbot — 2:05 left.");
  await tick(1000); // 124 s: no poll
  await tick(1000); // 123 s: a poll, which finds the request declined
  const ask = button_named("Ask again");
  assert.ok(ask);
  assert.equal(ask.disabled, false);
  assert.equal(status_line().textContent, "Declined in Telegram — nothing changed.");

  answers.wallet_state = { enabled: false, keyMatches: false, pending: { expiresAt: Date.now() + 2000 } };
  await enter();
  answers.wallet_state = new Error("E_NET"); // failed polls change nothing
  await tick(2000);
  assert.equal(status_line().textContent, "That request expired.");
  assert.ok(button_named("Ask again"));
});

test("PIN: a wrong PIN keeps the button off for the back-off; Touch ID's refusal asks for the PIN", async () => {
  install({ wallet_state: ENABLED, wallet_open: new Error("E_WRONG 6 30000") });
  hooks.bio = () => true;
  await enter();
  await open_with_pin();
  assert.deepEqual(calls("wallet_open").at(-1).args, { secret: "2580" });
  assert.equal(hooks.busy_runs, 1);
  assert.match(status_line().textContent, /^Wrong PIN\. 6 tries left/);
  assert.equal(view.all("input")[0].value, "");
  assert.equal(hooks.moods.at(-1), "sad");
  assert.equal(button_named("Open wallet").disabled, true);
  await tick(29_999);
  assert.equal(button_named("Open wallet").disabled, true);
  await tick(1);
  assert.equal(button_named("Open wallet").disabled, false);

  answers.wallet_open = new Error("E_NEED_PIN");
  button_named("Use Touch ID").dispatch("click");
  await flush();
  assert.deepEqual(calls("wallet_open").at(-1).args, { secret: null });
  assert.equal(status_line().textContent, "Use your PIN.");
});

test("a locked session from a request, or the idle event, leads back to the PIN; closed is ignored", async () => {
  install({ wallet_state: ENABLED, wallet_open: { open: true }, overview: new Error("E_WALLET_LOCKED") });
  await enter();
  await open_with_pin();
  assert.ok(shows("Your wallet locked again — PIN to reopen."));
  assert.ok(shows("🔒 Wallet — PIN required"));

  answers.overview = OVERVIEW;
  await open_with_pin();
  assert.ok(shows("Balances"));
  const before = calls("wallet_state").length;
  wallet.on_wallet_locked("closed");
  await flush();
  assert.equal(calls("wallet_state").length, before);
  assert.ok(shows("Balances"));

  wallet.on_wallet_locked("idle");
  await flush();
  assert.ok(shows("Locked after 2 minutes idle — your PIN opens it again."));

  // Not showing: nothing happens.
  wallet.close_wallet();
  const after = calls("wallet_state").length;
  wallet.on_wallet_locked("expired");
  await flush();
  assert.equal(calls("wallet_state").length, after);
});

async function overview_at(subtab) {
  install({ wallet_state: { ...ENABLED, session: true }, overview: OVERVIEW, ...answers });
  await enter({ section: subtab });
}

async function withdraw(amount = "0.1") {
  const form = view.all("form")[0];
  const [to, value] = form.all("input");
  to.value = "  0xdef  ";
  value.value = amount;
  form.dispatch("submit");
  await flush();
}

test("balances: rows, the QR toggle, and a chain without wallets", async () => {
  answers = {};
  await overview_at("balances");
  assert.ok(shows("Main · default"));
  assert.ok(shows(" 0.5 ETH"));
  assert.ok(shows("No wallet yet — create one in the bot."));
  assert.equal(view.all("button").find((b) => b.className === "on")?.textContent, "Balances");
  button_named("QR").dispatch("click");
  assert.equal(view.all("canvas").length, 1);
  button_named("QR").dispatch("click");
  assert.equal(view.all("canvas").length, 0);
});

test("withdraw: sends the trimmed form, polls every 2 s and reports the sent amount", async () => {
  answers = {
    withdraw: { id: "w1", amount: "0.1 ETH", status: "awaiting_telegram", expiresAt: Date.now() + 120_000 },
    "withdraw-status": { status: "awaiting_telegram" },
  };
  await overview_at("withdraw");
  await withdraw();
  assert.deepEqual(calls("wallet_call").at(-1).args, {
    action: "withdraw",
    body: { chain: "base", to: "0xdef", amount: 0.1 },
  });
  assert.equal(hooks.busy_runs, 1);
  assert.equal(status_line().textContent, "📲 Approve 0.1 ETH in @quillmarbot — 2:00 left.");
  const polls = () => calls("wallet_call").filter((c) => c.args.action === "withdraw-status").length;
  await tick(1000);
  assert.equal(polls(), 0);
  assert.equal(status_line().textContent, "📲 Approve 0.1 ETH in @quillmarbot — 1:59 left.");
  await tick(1000);
  assert.equal(polls(), 1);
  answers["withdraw-status"] = { status: "sent", amount: "0.1 ETH", hash: "0x1234567890abcdef" };
  const overviews = calls("wallet_call").filter((c) => c.args.action === "overview").length;
  const line = status_line();
  await tick(2000);
  assert.equal(line.textContent, "✅ Sent 0.1 ETH · tx 0x1234…cdef");
  assert.deepEqual(hooks.said.at(-1), ["Sent 0.1 ETH. ✅", "good"]);
  // The balances are read again and shown anew.
  assert.equal(calls("wallet_call").filter((c) => c.args.action === "overview").length, overviews + 1);
  await tick(10_000);
  assert.equal(polls(), 2); // the poller stopped
});

test("withdraw: the form's own refusals, a dismissed dialog and a refusal of the service", async () => {
  answers = { withdraw: { cancelled: true } };
  await overview_at("withdraw");
  await withdraw("0");
  assert.equal(status_line().textContent, "Enter an amount (or tick Everything).");
  const everything = view.all("input").find((i) => i.type === "checkbox");
  everything.checked = true;
  await withdraw("0");
  assert.equal(calls("wallet_call").at(-1).args.body.amount, "all");
  assert.equal(status_line().textContent, "Not sent.");
  answers.withdraw = { status: "refused", why: "daily cap reached" };
  await withdraw();
  assert.equal(status_line().textContent, "⛔ daily cap reached");
});

test("withdraw gives up 60 s after the expiry, saying nothing was sent only while it awaited approval", async () => {
  const cases = [
    // [what the status polls answer, the give-up text]
    [{ status: "awaiting_telegram" }, "No answer from Telegram — nothing was sent."],
    [{ status: "sending" }, wallet_text.withdraw_give_up_text("sending")],
    [new Error("E_NET"), wallet_text.withdraw_give_up_text("none")],
    [new Error("E_WALLET_LOCKED"), wallet_text.withdraw_give_up_text("none")],
  ];
  assert.match(wallet_text.withdraw_give_up_text("none"), /Check your wallet before you try again/);
  for (const [status, give_up] of cases) {
    answers = { withdraw: { id: "w", amount: "1 SOL" }, "withdraw-status": status }; // no expiry: 2 min
    await overview_at("withdraw");
    await withdraw("1");
    await tick(180_000); // exactly 60 s past the expiry: still waiting
    assert.notEqual(status_line().textContent, give_up);
    await tick(2000);
    assert.equal(status_line().textContent, give_up, JSON.stringify(status));
    await tick(4000);
    assert.equal(status_line().textContent, give_up);
    assert.equal(button_named("Withdraw…").disabled, false);
    wallet.close_wallet();
  }
});

test("bridge: two different chains, the quote card and its confirmation", async () => {
  answers = {
    bridge: (body) =>
      body.op === "quote"
        ? { draftId: "d1", amountInUsd: 100, amountOutUsd: 99.5, costPct: 0.4567, etaSec: 90, large: true }
        : { ok: true, dryRun: true },
  };
  await overview_at("bridge");
  const form = view.all("form")[0];
  const [from, to] = form.all("select");
  assert.equal(to.value, "sol");
  form.all("input")[0].value = "1.5";
  from.value = "sol";
  form.dispatch("submit");
  await flush();
  assert.ok(shows("Pick two different chains."));
  assert.equal(calls("wallet_call").filter((c) => c.args.action === "bridge").length, 0);
  from.value = "base";
  form.dispatch("submit");
  await flush();
  assert.deepEqual(calls("wallet_call").at(-1).args.body, { op: "quote", from: "base", to: "sol", amount: 1.5 });
  assert.ok(shows("≈ $99.50"));
  assert.ok(shows("~2 min"));
  button_named("Confirm large bridge…").dispatch("click");
  await flush();
  assert.deepEqual(calls("wallet_call").at(-1).args.body, { op: "confirm", draftId: "d1" });
  assert.ok(shows("🧪 Dry run — nothing moved."));
  assert.equal(button_named("Confirm large bridge…").disabled, true);
});

test("a take-profit prefill opens Settings once; Remove wants a second press within 3 s", async () => {
  answers = {
    settings: { settings: {}, changed: ["TP 1"] },
    trusted: new Error("E_WALLET_LOCKED"),
  };
  OVERVIEW.trusted = [{ id: "t1", chain: "base", address: "0x1234567890abcdef", active: false, activeAfter: Date.now() + 5_400_000 }];
  try {
    install({ wallet_state: { ...ENABLED, session: true }, overview: OVERVIEW, ...answers });
    await enter({ tp: 2 });
    assert.ok(shows("Prefilled TP 1 at 2× — review and Save."));
    const mult = view.all("input").find((i) => i.attributes["aria-label"] === "Take-profit 1 multiple");
    assert.equal(mult.value, "2");
    view.all("form")[0].dispatch("submit");
    await flush();
    assert.deepEqual(calls("wallet_call").at(-1).args.body.patch.exits.tps, [{ mult: 2, sellPct: 50 }]);
    assert.equal(status_line().textContent, "✅ Saved: TP 1");
    button_named("Trusted").dispatch("click");
    button_named("Settings").dispatch("click");
    assert.ok(!shows("Prefilled TP 1"));

    button_named("Trusted").dispatch("click");
    assert.ok(shows("BASE · 0x1234…cdef"));
    assert.ok(shows("active in 2 h"));
    const remove = button_named("Remove");
    remove.dispatch("click");
    assert.equal(remove.textContent, "Sure?");
    assert.equal(calls("wallet_call").filter((c) => c.args.action === "trusted").length, 0);
    await tick(3000);
    assert.equal(remove.textContent, "Remove");
    remove.dispatch("click");
    remove.dispatch("click");
    await flush();
    // A locked session is only told here, cut to 20 characters.
    assert.equal(remove.textContent, "Your wallet locked a");
  } finally {
    OVERVIEW.trusted = [];
  }
});
