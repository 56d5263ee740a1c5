// The Alerts view: the connection line and the kept alerts, newest first, each with its
// contract and transaction row. The list of alerts is owned elsewhere and handed in.

import { make_element } from "./dom";
import { short_hash } from "./market_text";
import { is_plain_object } from "./storage";

export interface AlertFields {
  title?: unknown;
  body?: unknown;
  level?: unknown;
  at?: unknown;
  token?: unknown;
  chain?: unknown;
  redacted?: unknown;
  ev?: unknown;
}

export interface AlertMetaHost {
  toast(text: string, level?: "warn"): void;
  open_tx(chain: string, hash: string): Promise<unknown>;
  copy(text: string): Promise<void>;
}

const EXPLORER_CHAINS: readonly string[] = ["sol", "solana", "rh", "robinhood", "eth", "ethereum", "base"];
const LEVEL_CLASSES: readonly string[] = ["good", "bad", "warn", "info"];

function text_of(v: unknown): string {
  return typeof v === "string" ? v : "";
}

// The contract chip and the transaction link or hash of an alert, or none when it has neither
// or its details are hidden.
export function alert_meta(item: AlertFields, host: AlertMetaHost): HTMLElement | null {
  const ev = is_plain_object(item.ev) ? item.ev : {};
  const tx = typeof ev["tx"] === "string" && ev["tx"] !== "" ? ev["tx"] : null;
  const token = typeof item.token === "string" && item.token !== "" ? item.token : null;
  if (item.redacted === true || (token === null && tx === null)) return null;

  const row = make_element("div", "meta");
  if (token !== null) {
    const chip = make_element("code", "ca", token);
    chip.title = "Click to copy the contract address";
    chip.addEventListener("click", (e) => {
      // The bubble around it would open the Alerts view.
      e.stopPropagation();
      host.copy(token).then(
        () => host.toast("📋 CA copied"),
        () => host.toast(token),
      );
    });
    row.append(chip);
  }
  if (tx !== null) {
    const chain = text_of(item.chain);
    if (EXPLORER_CHAINS.includes(chain.toLowerCase())) {
      const link = make_element("button", "link", "View tx ↗");
      link.type = "button";
      link.addEventListener("click", (e) => {
        e.stopPropagation();
        host.open_tx(chain, tx).catch((err: unknown) => host.toast(`Couldn't open the explorer: ${String(err)}`, "warn"));
      });
      row.append(link);
    } else {
      row.append(make_element("span", "tx", `tx ${short_hash(tx)}`));
    }
  }
  return row;
}

export function time_of_day(at: unknown): string {
  if (typeof at !== "number" || !Number.isFinite(at)) return "";
  try {
    return new Date(at).toLocaleTimeString();
  } catch {
    return "";
  }
}

export function alert_block(item: AlertFields, meta: HTMLElement | null): HTMLElement {
  const level = text_of(item.level);
  const block = make_element("div", LEVEL_CLASSES.includes(level) ? `a ${level}` : "a");
  block.append(make_element("div", "t", text_of(item.title)), make_element("div", "b", text_of(item.body)));
  if (meta) block.append(meta);
  block.append(make_element("div", "s", time_of_day(item.at)));
  return block;
}

export const EMPTY_ALERTS = "Nothing yet. Fills, take-profits, stop-losses and Vesperling moves show up here.";
export const LOCKED_ALERTS = "Locked — new alerts show without details until you unlock.";

// Rebuilds the list. `scroller` keeps the user's place: reading older alerts, a new one on top
// must not push what they read out of view.
export function render_alert_list(
  list: HTMLElement,
  scroller: HTMLElement | null,
  alerts: readonly AlertFields[],
  hidden_details: boolean,
  meta: (item: AlertFields) => HTMLElement | null,
): void {
  const top = scroller?.scrollTop ?? 0;
  const height = scroller?.scrollHeight ?? 0;
  if (alerts.length === 0) {
    const state = make_element("div", "state");
    state.append(make_element("span", "emoji", "🔔"), make_element("span", undefined, hidden_details ? LOCKED_ALERTS : EMPTY_ALERTS));
    list.replaceChildren(state);
    return;
  }
  const blocks: HTMLElement[] = [];
  for (let i = alerts.length - 1; i >= 0; i--) {
    const item = alerts[i];
    if (item) blocks.push(alert_block(item, meta(item)));
  }
  list.replaceChildren(...blocks);
  if (scroller && top > 0) scroller.scrollTop = top + (scroller.scrollHeight - height);
}
