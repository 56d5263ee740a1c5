// The texts of the chat's local answers: what the page can say without asking the assistant.

export const HELP_TEXT = [
  "Things I can do without thinking too hard:",
  "• “positions” — your open bags",
  "• paste a contract address — I'll scan it",
  "• “alerts” / “catch me up” — what happened",
  "• “wallet”, “deposit”, “withdraw”, “bridge”, “settings” — wallet controls (PIN)",
  "• “lock”, “pause”, “resume”",
  "For anything else — “tell me about $X”, “why did it dump?”, “buy 0.05 HYPE of $ZIMO” — I'll ask the agent.",
].join("\n");

export const WALLET_ANSWER = "Opening your wallet — PIN first. 🔒";
export const LOCK_ANSWER = "Locking up. 🔒";
export const PAUSE_ANSWER = "Going quiet. Say “resume” or use the tray to wake me.";
export const RESUME_ANSWER = "I'm back! 🍌";
export const NO_REPLY = "(no reply)";
export const PERPS_NOTE = "📈 Perps proposals are confirmed in the Marlode or the bot.";
export const ALERTS_SHOWN = 5;

const FLAT = ["No open positions right now.", "Flat — no open bags.", "Nothing open at the moment."];

function pick<T>(list: readonly T[], random: () => number): T {
  return list[Math.floor(random() * list.length) % list.length] as T;
}

interface Row {
  symbol?: unknown;
  pnlPct?: unknown;
}

function pnl_of(row: Row): number | null {
  return typeof row.pnlPct === "number" && Number.isFinite(row.pnlPct) ? row.pnlPct : null;
}

function position_text(row: Row, pnl: number): string {
  const symbol = typeof row.symbol === "string" ? row.symbol : "";
  return `$${symbol} ${pnl >= 0 ? "+" : ""}${pnl.toFixed(1)}%`;
}

// The answer about open positions from a `positions` reply; `account` is where to link.
export function positions_answer(reply: unknown, account: string, random: () => number = Math.random): string {
  const r = (reply !== null && typeof reply === "object" ? reply : {}) as { linked?: unknown; open?: unknown };
  if (r.linked !== true) return `Link Telegram on ${account} and I'll show your bot positions.`;
  const open = (Array.isArray(r.open) ? r.open : []).filter((row): row is Row => row !== null && typeof row === "object");
  if (open.length === 0) return pick(FLAT, random);
  const n = open.length;
  let text = `You've got ${n} open position${n === 1 ? "" : "s"}.`;
  const scored = open
    .map((row) => ({ row, pnl: pnl_of(row) }))
    .filter((s): s is { row: Row; pnl: number } => s.pnl !== null)
    .sort((a, b) => b.pnl - a.pnl);
  const best = scored[0];
  const worst = scored[scored.length - 1];
  if (best) {
    text += `\nBest: ${position_text(best.row, best.pnl)}`;
    if (worst && scored.length >= 2) text += ` · Worst: ${position_text(worst.row, worst.pnl)}`;
  }
  return text;
}

// The newest five alert titles, newest first.
export function alerts_answer(alerts: readonly { title?: unknown }[]): string {
  if (alerts.length === 0) return "Nothing new since you opened me. 🍌";
  const newest = alerts.slice(-ALERTS_SHOWN).reverse();
  return ["Here's the latest:", ...newest.map((a) => `• ${typeof a.title === "string" ? a.title : ""}`)].join("\n");
}
