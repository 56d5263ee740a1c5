import assert from "node:assert/strict";
import { afterEach, beforeEach, mock, test } from "node:test";
import { install_document } from "./fake_dom.mjs";
import { page_modules } from "./support.mjs";

const { proposal_card, proposal_text, state } = await page_modules();

beforeEach(() => {
  install_document();
  mock.timers.enable({ apis: ["setTimeout"] });
});
afterEach(() => mock.timers.reset());

const BUY = {
  id: "p-buy-0001",
  intent: { side: "buy", symbol: "PEPE", token: "0xabcdef1234", chain: "elysium", amount: 2, via: "bot" },
  card: { verdict: "green", verdictReason: "looks fine", amountUsd: 31.6 },
};
const SELL = {
  id: "p-sell-0001",
  intent: { side: "sell", token: "So1anaTokenAddr", chain: "solana", pct: 25, via: "bot" },
  card: { verdict: "amber", verdictReason: "thin liquidity" },
};

// A card over a fake core: `answer` is what `confirm_proposal` resolves to, or { error }.
function make(p, { policy = { everyTrade: false, touchId: false }, bio = false, answers = [] } = {}) {
  const calls = [];
  const moods = [];
  let busy = 0;
  let max_busy = 0;
  const hooks = {
    invoke(cmd, args) {
      calls.push({ cmd, args });
      const a = answers.shift() ?? null;
      return a && typeof a === "object" && "error" in a ? Promise.reject(a.error) : Promise.resolve(a);
    },
    policy: () => policy,
    bio: () => bio,
    async busy(op) {
      busy += 1;
      max_busy = Math.max(max_busy, busy);
      try {
        return await op;
      } finally {
        busy -= 1;
      }
    },
    map_error: (e) => state.map_error(e, "quillmar.trade"),
    error_text: async (e) => state.map_error(e, "quillmar.trade").text,
    phrase: (kind, values) => ({ text: `${kind} ${values.ticker} ${values.spent} ${values.chain}`, mood: "talk" }),
    mood: (m, ms) => moods.push([m, ms]),
  };
  const card = proposal_card.render_proposal_card(p, hooks);
  const buttons = card.all("button");
  const ui = {
    card,
    calls,
    moods,
    busy: () => busy,
    max_busy: () => max_busy,
    confirm: buttons.find((b) => b.textContent === "Confirm…"),
    cancel: buttons.find((b) => b.textContent === "Cancel"),
    pin_confirm: buttons.find((b) => b.textContent === "Confirm"),
    pin_row: card.find("pinrow"),
    pin: card.all("input")[0],
    status: () => card.children.at(-1).textContent,
  };
  return ui;
}

const settle = () => new Promise((r) => setImmediate(r));
const usable = (b) => !b.disabled && !b.hidden;

test("the card's words", () => {
  const ui = make(BUY, { policy: { everyTrade: true, touchId: true }, bio: true });
  const text = ui.card.textContent;
  assert.ok(text.startsWith("BUY $PEPEGREEN"));
  assert.ok(text.includes("Size2 HYPE (~$32)ChainelysiumWalletquillmarbot walletScannerlooks fine"));
  assert.ok(
    text.includes(
      "Confirm = buy $PEPE with 2 HYPE (~$32) from your quillmarbot wallet. You'll check it once more with your PIN / Touch ID before it's sent.",
    ),
  );
  assert.equal(ui.card.find("chip").className, "chip green");
  assert.ok(ui.pin_row.hidden);
  assert.equal(ui.status(), "");

  const cases = [
    [{ ...BUY.intent, chain: "base" }, { amountUsd: 0 }, "2 ETH"],
    [{ ...BUY.intent, chain: "solana" }, {}, "2 SOL"],
    [{ side: "sell", pct: 25 }, {}, "25% of position"],
  ];
  for (const [intent, card, size] of cases) assert.equal(proposal_text.card_size({ intent, card }), size);
  assert.equal(proposal_text.card_label({ intent: { token: "0x1234567890" } }), "0x1234…");
  const sell = make(SELL, { policy: { everyTrade: true, touchId: false } }).card.textContent;
  assert.ok(sell.includes("Confirm = sell 25% of your So1ana…. You'll check it once more with your PIN before it's sent."));
  assert.ok(make(SELL).card.textContent.includes("You'll check it once more before it's sent."));
});

test("proposals this desktop may not confirm", () => {
  const cases = [
    [{ ...BUY, intent: { ...BUY.intent, via: "wallet" } }, "Signs with your own wallet — finish it in the Marlode."],
    [{ ...BUY, needsOverride: true }, "Scanner says DANGER — only the Marlode's typed override can buy this."],
    [
      { ...BUY, needsOverride: true, intent: { ...BUY.intent, via: "wallet" } },
      "Scanner says DANGER — only the Marlode's typed override can buy this.",
    ],
  ];
  for (const [p, status] of cases) {
    const ui = make(p);
    assert.ok(ui.confirm.disabled);
    assert.ok(!ui.cancel.disabled);
    assert.equal(ui.status(), status);
  }
});

test("confirm outcomes", async () => {
  const off = { everyTrade: false, touchId: false };
  const touch = { everyTrade: true, touchId: true };
  // [name, proposal, policy, answer, status, Confirm… usable, Cancel usable, PIN row shown]
  const cases = [
    ["declined", BUY, off, { cancelled: true }, "Not confirmed — nothing was sent.", true, true, false],
    ["bought", BUY, off, { ok: true }, "✅ buy_submitted $PEPE 2 HYPE (~$32) Elysium", false, false, false],
    ["not an object", BUY, off, null, "✅ buy_submitted $PEPE 2 HYPE (~$32) Elysium", false, false, false],
    ["sell order", SELL, off, { kind: "order" }, "✅ Sell sent to your bot wallet — I'll tell you when it fills.", false, false, false],
    ["sell", SELL, off, { kind: "swap" }, "✅ Confirmed.", false, false, false],
    ["touch id says pin", BUY, touch, { error: "E_NEED_PIN" }, "Enter your PIN to confirm.", false, true, true],
    ["network", BUY, off, { error: "E_NET" }, "⚠️ Can't reach quillmar.trade — check your connection and try again.", true, true, false],
    ["server", BUY, off, { error: "E_SERVER" }, "⚠️ quillmar.trade is having a moment — try again in a minute.", true, true, false],
    ["refused", BUY, off, { error: "that proposal isn't one Zimo sent this session — ask her again" },
      "⚠️ that proposal isn't one Zimo sent this session — ask her again", false, true, false],
    ["locked", BUY, off, { error: "E_LOCKED" }, "⚠️ Zimo is locked — unlock her first.", false, true, false],
  ];
  for (const [name, p, policy, answer, status, confirm_ok, cancel_ok, pin_shown] of cases) {
    const ui = make(p, { policy, answers: [answer] });
    ui.confirm.dispatch("click");
    assert.equal(ui.status(), policy.touchId ? "Touch ID…" : "Check the confirmation window…", name);
    assert.ok(ui.confirm.disabled && ui.cancel.disabled, name);
    await settle();
    assert.deepEqual(ui.calls, [{ cmd: "confirm_proposal", args: { id: p.id, secret: null } }], name);
    assert.equal(ui.status(), status, name);
    assert.equal(usable(ui.confirm), confirm_ok, name);
    assert.equal(usable(ui.cancel), cancel_ok, name);
    assert.equal(!ui.pin_row.hidden, pin_shown, name);
    assert.equal(ui.busy(), 0, name);
    assert.equal(ui.max_busy(), 1, name);
  }
});

test("a failure that may pass on a retry offers Try again", async () => {
  const ui = make(BUY, { answers: [{ error: "E_NET" }, { ok: true }] });
  ui.confirm.dispatch("click");
  await settle();
  assert.equal(ui.confirm.textContent, "Try again");
  assert.deepEqual(ui.moods, [["sad", 2500]]);
  ui.confirm.dispatch("click");
  await settle();
  assert.equal(ui.calls.length, 2);
  assert.ok(ui.status().startsWith("✅ "));
});

test("the PIN road: asked first, wrong with a back-off, declined, then sent", async () => {
  const ui = make(BUY, {
    policy: { everyTrade: true, touchId: false },
    answers: [{ error: "E_WRONG 7 30000" }, { cancelled: true }, { ok: 1 }],
  });
  ui.confirm.dispatch("click");
  assert.equal(ui.calls.length, 0);
  assert.ok(!ui.pin_row.hidden && ui.confirm.hidden);
  assert.equal(ui.status(), "Enter your PIN for this trade.");

  ui.pin_row.dispatch("submit"); // empty: nothing is sent
  assert.equal(ui.calls.length, 0);

  ui.pin.value = "123456";
  ui.pin_row.dispatch("submit");
  assert.equal(ui.status(), "Check the confirmation window…");
  await settle();
  assert.deepEqual(ui.calls[0].args, { id: BUY.id, secret: "123456" });
  assert.equal(ui.pin.value, "");
  assert.equal(ui.status(), "Wrong PIN. 7 tries left before Zimo wipes her login · wait 30s.");
  assert.ok(ui.pin_confirm.disabled && !ui.cancel.disabled);
  ui.pin.value = "654321";
  ui.pin_row.dispatch("submit"); // still waiting
  assert.equal(ui.calls.length, 1);
  mock.timers.tick(30_000);
  assert.ok(!ui.pin_confirm.disabled);

  ui.pin_row.dispatch("submit");
  await settle();
  assert.equal(ui.status(), "Not confirmed — nothing was sent.");
  assert.ok(ui.pin_row.hidden && usable(ui.confirm));
  // After a declined dialog the PIN row can send again.
  ui.confirm.dispatch("click");
  assert.ok(!ui.pin_confirm.disabled);
  ui.pin.value = "654321";
  ui.pin_row.dispatch("submit");
  await settle();
  assert.equal(ui.calls.length, 3);
  assert.ok(ui.status().startsWith("✅ "));
});

test("cancel", async () => {
  const ok = make(BUY, { answers: [{}] });
  ok.cancel.dispatch("click");
  await settle();
  assert.deepEqual(ok.calls, [{ cmd: "cancel_proposal", args: { id: BUY.id } }]);
  assert.equal(ok.status(), "Cancelled — nothing was sent.");
  assert.ok(ok.confirm.disabled && ok.cancel.disabled);

  const bad = make(BUY, { answers: [{ error: "E_NET" }] });
  bad.cancel.dispatch("click");
  await settle();
  assert.equal(bad.status(), "Can't reach quillmar.trade — check your connection and try again.");
  assert.ok(bad.confirm.disabled && !bad.cancel.disabled);
});
