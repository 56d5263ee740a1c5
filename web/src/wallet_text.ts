// The wallet view's text rules and form readings: pure, so the view's arithmetic is tested
// without a document.

// An approval whose expiry the service did not tell (or told as something that is no time)
// gets the usual two minutes, so no countdown reads "NaN:NaN" and no poller waits forever.
export const DEFAULT_APPROVAL_MS = 120_000;

export function expiry_or_default(value: unknown, now: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : now + DEFAULT_APPROVAL_MS;
}

// "2:05": the time left up to the next whole second, never below 0.
export function countdown_text(ms: number): string {
  const s = Math.max(0, Math.ceil(ms / 1000));
  const seconds = s % 60;
  return `${Math.floor(s / 60)}:${seconds < 10 ? "0" : ""}${seconds}`;
}

function trim_zeros(fixed: string): string {
  return fixed.includes(".") ? fixed.replace(/\.?0+$/, "") : fixed;
}

export function balance_text(value: unknown, unit: string): string {
  if (value === null || value === undefined) return "—";
  const n = Number(value);
  if (!Number.isFinite(n)) return "—";
  return `${trim_zeros(n.toFixed(Math.abs(n) >= 1 ? 4 : 6))} ${unit}`;
}

export function short_address(address: string): string {
  return address.length <= 10 ? address : `${address.slice(0, 6)}…${address.slice(-4)}`;
}

export function fixed2(value: unknown): string | null {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(2) : null;
}

export interface QuoteRow {
  term: string;
  value: string;
}

export function quote_rows(quote: Record<string, unknown>): QuoteRow[] {
  const send = fixed2(quote["amountInUsd"]);
  const receive = fixed2(quote["amountOutUsd"]);
  const cost = fixed2(quote["costPct"]);
  const eta = quote["etaSec"];
  const time =
    typeof eta === "number" && Number.isFinite(eta) && eta !== 0 ? `~${Math.ceil(eta / 60)} min` : "a few minutes";
  return [
    { term: "Send", value: send === null ? "?" : `$${send}` },
    { term: "Receive", value: receive === null ? "?" : `≈ $${receive}` },
    { term: "Cost", value: cost === null ? "?" : `${cost}%` },
    { term: "Time", value: time },
  ];
}

// The withdrawal poller gave up. Only a request still waiting for its approval is known not
// to have moved funds; one that was sending, or whose status never came back, may have.
export type LastWithdrawAnswer = "awaiting" | "sending" | "none";

export function withdraw_give_up_text(last: LastWithdrawAnswer): string {
  return last === "awaiting"
    ? "No answer from Telegram — nothing was sent."
    : "No final answer yet — it may still go through. Check your wallet before you try again.";
}

export function trusted_hours_left(active_after: unknown, now: number): number {
  const at = typeof active_after === "number" && Number.isFinite(active_after) ? active_after : now;
  return Math.max(0, Math.ceil((at - now) / 3_600_000));
}

// ---- wallet settings ----

export interface TakeProfit {
  mult: number | null;
  sellPct: number | null;
}

export interface WalletSettings {
  buyPresetsSol: number[];
  buySlippageBps: number | null;
  sellSlippageBps: number | null;
  exits: {
    enabled: boolean;
    tps: TakeProfit[];
    slMult: number | null;
    trailPct: number | null;
  };
}

// What the settings form holds, as texts.
export interface SettingsFields {
  presets: string;
  buySlippage: string;
  sellSlippage: string;
  exitsOn: boolean;
  tps: { mult: string; pct: string }[];
  stopLoss: string;
  trailing: string;
}

export const TP_ROWS = 4;

function num(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

function text_of(value: number | null): string {
  return value === null ? "" : String(value);
}

function record(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

// The form's starting texts; a take-profit prefill puts its multiple into row 1.
export function settings_fields(settings: unknown, prefill_tp: number | null): SettingsFields {
  const s = record(settings);
  const exits = record(s["exits"]);
  const presets = Array.isArray(s["buyPresetsSol"]) ? s["buyPresetsSol"].filter((p) => num(p) !== null) : [];
  const bps = (v: unknown): string => {
    const n = num(v);
    return n === null ? "" : String(n / 100);
  };
  const given = Array.isArray(exits["tps"]) ? exits["tps"].map(record) : [];
  const tps: { mult: string; pct: string }[] = [];
  for (let i = 0; i < TP_ROWS; i++) {
    const tp = given[i];
    tps.push({ mult: text_of(num(tp?.["mult"])), pct: text_of(num(tp?.["sellPct"])) });
  }
  if (prefill_tp !== null && tps[0]) {
    const pct = num(given[0]?.["sellPct"]);
    tps[0] = { mult: String(prefill_tp), pct: String(pct ?? 50) };
  }
  const sl = num(exits["slMult"]);
  const trail = num(exits["trailPct"]);
  return {
    presets: presets.join(", "),
    buySlippage: bps(s["buySlippageBps"]),
    sellSlippage: bps(s["sellSlippageBps"]),
    exitsOn: exits["enabled"] === true,
    tps,
    stopLoss: sl === null ? "" : String(Math.round((1 - sl) * 100)),
    trailing: text_of(trail),
  };
}

// A field's number; an empty field is 0 and anything unreadable null.
function read_number(text: string): number | null {
  const t = text.trim();
  if (t === "") return 0;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

function read_optional(text: string): number | null {
  return text.trim() === "" ? null : read_number(text);
}

function bps_of(text: string): number | null {
  const n = read_number(text);
  return n === null ? null : Math.round(n * 100);
}

export function settings_patch(f: SettingsFields): WalletSettings {
  const presets = f.presets
    .split(/[\s,]+/)
    .filter((p) => p !== "")
    .map(Number)
    .filter((n) => Number.isFinite(n) && n > 0);
  const tps: TakeProfit[] = [];
  for (const row of f.tps) {
    const mult = read_number(row.mult);
    const pct = read_number(row.pct);
    if (mult !== null && pct !== null && mult > 1 && pct > 0) tps.push({ mult, sellPct: pct });
  }
  const sl = read_optional(f.stopLoss);
  return {
    buyPresetsSol: presets,
    buySlippageBps: bps_of(f.buySlippage),
    sellSlippageBps: bps_of(f.sellSlippage),
    exits: {
      enabled: f.exitsOn,
      tps,
      slMult: sl === null ? null : 1 - sl / 100,
      trailPct: read_optional(f.trailing),
    },
  };
}

export function saved_text(changed: unknown): string {
  const list = Array.isArray(changed) ? changed.map(String) : [];
  return list.length === 0 ? "Nothing changed." : `✅ Saved: ${list.join(" · ")}`;
}
