import assert from "node:assert/strict";
import { test } from "node:test";
import { page_modules } from "./support.mjs";

const { chat_answers: c } = await page_modules();
const ACCOUNT = "quillmar.trade/account";

test("positions_answer", () => {
  const cases = [
    [null, "Link Telegram on quillmar.trade/account and I'll show your bot positions."],
    [{ linked: false, open: [{ symbol: "X", pnlPct: 1 }] }, "Link Telegram on quillmar.trade/account and I'll show your bot positions."],
    [{ linked: true, open: [] }, "No open positions right now."],
    [{ linked: true }, "No open positions right now."],
    [{ linked: true, open: [{ symbol: "PEPE", pnlPct: 12.46 }] }, "You've got 1 open position.\nBest: $PEPE +12.5%"],
    [{ linked: true, open: [{ symbol: "A", pnlPct: null }, { symbol: "B" }] }, "You've got 2 open positions."],
    [
      { linked: true, open: [{ symbol: "A", pnlPct: -3 }, { symbol: "B", pnlPct: 0 }, { symbol: "C", pnlPct: null }] },
      "You've got 3 open positions.\nBest: $B +0.0% · Worst: $A -3.0%",
    ],
  ];
  for (const [reply, text] of cases) assert.equal(c.positions_answer(reply, ACCOUNT, () => 0), text, JSON.stringify(reply));
  assert.equal(c.positions_answer({ linked: true, open: [] }, ACCOUNT, () => 0.99), "Nothing open at the moment.");
});

test("alerts_answer lists the newest five titles, newest first", () => {
  assert.equal(c.alerts_answer([]), "Nothing new since you opened me. 🍌");
  const alerts = [1, 2, 3, 4, 5, 6, 7].map((i) => ({ title: `t${i}` }));
  assert.equal(c.alerts_answer(alerts), "Here's the latest:\n• t7\n• t6\n• t5\n• t4\n• t3");
});
