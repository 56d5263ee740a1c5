import assert from "node:assert/strict";
import { afterEach, beforeEach, mock, test } from "node:test";
import { install_document } from "./fake_dom.mjs";
import { page_modules } from "./support.mjs";

const { positions_view: pv } = await page_modules();

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
};

function host(answers) {
  const h = {
    calls: [],
    toasts: [],
    invoke(cmd, args) {
      h.calls.push({ cmd, args });
      const a = answers[cmd];
      return Promise.resolve().then(() => (typeof a === "function" ? a(args) : a));
    },
    error_text: async (e) => `failed: ${String(e)}`,
    toast: (text, level) => h.toasts.push([text, level]),
    account_page: () => "quillmar.trade/account",
  };
  return h;
}

let plist;
beforeEach(() => {
  plist = install_document().getElementById("plist");
});
afterEach(() => mock.timers.reset());

const rows = () => plist.children.filter((c) => c.className === "pos");
const labels = (row) => row.all("button").map((b) => b.textContent);

test("rows show symbol, chain, hold, value and P&L, with hold controls only where there is a mint", async () => {
  const open = [
    { symbol: "PEPE", pnlPct: 12.345, valueSol: 1.23456, mint: "M1" },
    { symbol: "ZIMO", chain: "base", pnlPct: -3.25, valueSol: 0.5, unit: "ETH", hold: "all", mint: "M2" },
    { symbol: "SL", pnlPct: 0, valueSol: null, hold: "sl", mint: "M3" },
    { symbol: "NOMINT", pnlPct: null, valueSol: 2 },
  ];
  await pv.render_positions_into(plist, host({ positions: { linked: true, open } }));
  const r = rows();
  assert.deepEqual(
    r.map((row) => [row.find("l").textContent, row.find("r").textContent, row.find("r").className]),
    [
      ["$PEPE · solana", "1.2346 SOL · +12.3%", "r up"],
      ["$ZIMO · base · 🤚 Hold", "0.5000 ETH · -3.3%", "r dn"],
      ["$SL · solana · 🤚 Hold+SL", "? SOL · +0.0%", "r up"],
      ["$NOMINT · solana", "2.0000 SOL · —", "r"],
    ],
  );
  assert.deepEqual(r.map(labels), [["🤚 Hold", "🤚 Hold (keep stop-loss)"], ["▶️ Resume auto exits"], ["▶️ Resume auto exits"], []]);
});

test("empty, unlinked, failing and non-object replies each get their state; Retry asks again", async () => {
  const cases = [
    [{ linked: false }, "🔗Link Telegram on quillmar.trade/account to see your bot positions."],
    [{ linked: true, open: [] }, "🌱No open positions."],
    [{ linked: true }, "🌱No open positions."],
    [null, "⚠️failed: the service sent no answerRetry"],
    [[], "⚠️failed: the service sent no answerRetry"],
    [() => Promise.reject("E_NET"), "⚠️failed: E_NETRetry"],
  ];
  for (const [reply, text] of cases) {
    const h = host({ positions: reply });
    const done = pv.render_positions_into(plist, h);
    assert.ok(plist.textContent.startsWith("Loading positions"));
    await done;
    assert.equal(plist.textContent, text);
    const retry = plist.all("button")[0];
    if (retry) {
      retry.dispatch("click");
      await settle();
      assert.equal(h.calls.length, 2);
    }
  }
});

test("hold wants a second click within 4 s; a hold change reloads, a failure only warns", async () => {
  mock.timers.enable({ apis: ["setTimeout"] });
  const h = host({ positions: { linked: true, open: [{ symbol: "P", mint: "M1" }] }, set_hold: { ok: true } });
  await pv.render_positions_into(plist, h);
  let hold = rows()[0].all("button")[0];
  hold.dispatch("click");
  assert.equal(hold.textContent, "No stop-loss! Click again");
  mock.timers.tick(4000);
  assert.equal(hold.textContent, "🤚 Hold");
  assert.equal(h.calls.filter((c) => c.cmd === "set_hold").length, 0);
  hold.dispatch("click");
  hold.dispatch("click");
  await settle();
  assert.deepEqual(h.calls.find((c) => c.cmd === "set_hold").args, { tokenAddress: "M1", mode: "all", warned: true });
  assert.deepEqual(h.toasts, [["🤚 On Hold — nothing sells it automatically, not even a stop-loss", undefined]]);
  assert.equal(h.calls.filter((c) => c.cmd === "positions").length, 2);

  const failing = host({ positions: { linked: true, open: [{ symbol: "P", mint: "M1" }] }, set_hold: () => Promise.reject("E_LOCKED") });
  await pv.render_positions_into(plist, failing);
  rows()[0].all("button")[1].dispatch("click");
  await settle();
  assert.deepEqual(failing.calls.at(-1), { cmd: "set_hold", args: { tokenAddress: "M1", mode: "sl", warned: false } });
  assert.deepEqual(failing.toasts, [["failed: E_LOCKED", "warn"]]);
  assert.equal(failing.calls.filter((c) => c.cmd === "positions").length, 1);
});

test("a slow answer never paints over a newer one", async () => {
  let release;
  const slow = host({ positions: () => new Promise((r) => (release = r)) });
  const first = pv.render_positions_into(plist, slow);
  await settle();
  await pv.render_positions_into(plist, host({ positions: { linked: true, open: [] } }));
  release({ linked: false });
  await first;
  assert.equal(plist.textContent, "🌱No open positions.");
});
