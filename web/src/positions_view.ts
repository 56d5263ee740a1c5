// The Positions view: the open positions of the user's bot wallet with their hold controls.
// Nothing is cached; every showing asks the core again.

import { invoke } from "./bridge";
import { show_toast } from "./bubble";
import { button, two_click } from "./controls";
import { by_id, make_element } from "./dom";
import { account_page } from "./state";
import { fetch_positions, type PositionRow, type PositionsReply } from "./positions_reply";
import type { ViewContext } from "./view_context";

export type HoldMode = "all" | "sl" | "off";

export interface PositionsHost {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  error_text(error: unknown): Promise<string>;
  toast(text: string, level?: "warn"): void;
  // The account page, as its address reads in a text.
  account_page(): string;
}

const HOLD_TOASTS: Readonly<Record<HoldMode, string>> = {
  all: "🤚 On Hold — nothing sells it automatically, not even a stop-loss",
  sl: "🤚 On Hold — only the stop-loss sells it",
  off: "Auto exits resumed",
};

function finite(v: unknown): number | null {
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

function text(v: unknown, fallback: string): string {
  return typeof v === "string" && v !== "" ? v : fallback;
}

export function position_left(p: PositionRow): string {
  const hold = p.hold === "all" ? " · 🤚 Hold" : p.hold !== undefined && p.hold !== null ? " · 🤚 Hold+SL" : "";
  return `$${text(p.symbol, "?")} · ${text(p.chain, "solana")}${hold}`;
}

export function position_right(p: PositionRow): { text: string; cls: "up" | "dn" | "" } {
  const value = finite(p.valueSol);
  const pnl = finite(p.pnlPct);
  const pnl_text = pnl === null ? "—" : `${pnl >= 0 ? "+" : ""}${pnl.toFixed(1)}%`;
  return {
    text: `${value === null ? "?" : value.toFixed(4)} ${text(p.unit, "SOL")} · ${pnl_text}`,
    cls: pnl === null ? "" : pnl >= 0 ? "up" : "dn",
  };
}

function state_block(emoji: string, ...parts: (string | HTMLElement)[]): HTMLElement {
  const block = make_element("div", "state");
  block.append(make_element("span", "emoji", emoji));
  for (const part of parts) block.append(typeof part === "string" ? make_element("span", undefined, part) : part);
  return block;
}

// Each showing gets a number, so a slow answer never paints over a newer one.
let generation = 0;

export async function render_positions_into(plist: HTMLElement, host: PositionsHost): Promise<void> {
  const mine = ++generation;
  const loading = make_element("div", "state loading", "Loading positions");
  loading.append(make_element("span", "dots"));
  plist.replaceChildren(loading);

  let reply: PositionsReply;
  try {
    reply = await fetch_positions(host.invoke);
  } catch (e) {
    const why = await host.error_text(e);
    if (mine !== generation) return;
    const retry = button("Retry");
    retry.addEventListener("click", () => void render_positions_into(plist, host));
    plist.replaceChildren(state_block("⚠️", why, make_element("br"), retry));
    return;
  }
  if (mine !== generation) return;
  if (!reply.linked) {
    plist.replaceChildren(
      state_block("🔗", `Link Telegram on ${host.account_page()} to see your bot positions.`),
    );
    return;
  }
  if (reply.open.length === 0) {
    plist.replaceChildren(state_block("🌱", "No open positions."));
    return;
  }
  const rows: HTMLElement[] = [];
  for (const p of reply.open) {
    const row = make_element("div", "pos");
    const line = make_element("div", "line");
    const right = position_right(p);
    line.append(make_element("span", "l", position_left(p)), make_element("span", `r ${right.cls}`.trim(), right.text));
    row.append(line);
    if (typeof p.mint === "string" && p.mint !== "") row.append(hold_buttons(p.mint, p.hold, plist, host));
    rows.push(row);
  }
  plist.replaceChildren(...rows);
}

async function set_hold(
  mint: string,
  mode: HoldMode,
  plist: HTMLElement,
  host: PositionsHost,
): Promise<void> {
  try {
    await host.invoke("set_hold", { tokenAddress: mint, mode, warned: mode === "all" });
  } catch (e) {
    host.toast(await host.error_text(e), "warn");
    return;
  }
  host.toast(HOLD_TOASTS[mode]);
  await render_positions_into(plist, host);
}

export function hold_buttons(mint: string, hold: unknown, plist: HTMLElement, host: PositionsHost): HTMLElement {
  const row = make_element("div", "holds");
  if (hold !== undefined && hold !== null) {
    const resume = button("▶️ Resume auto exits");
    resume.addEventListener("click", () => void set_hold(mint, "off", plist, host));
    row.append(resume);
    return row;
  }
  const all = button("🤚 Hold");
  all.title = "Nothing automated sells it — no take-profit, trailing, lock, time exits, and NO stop-loss";
  two_click(all, "No stop-loss! Click again", () => set_hold(mint, "all", plist, host));
  const sl = button("🤚 Hold (keep stop-loss)");
  sl.addEventListener("click", () => void set_hold(mint, "sl", plist, host));
  row.append(all, sl);
  return row;
}

export function render_positions(ctx: ViewContext): void {
  void render_positions_into(by_id("plist"), {
    invoke: (cmd, args) => invoke(cmd, args),
    error_text: ctx.error_text,
    toast: show_toast,
    account_page: () => account_page(),
  });
}
