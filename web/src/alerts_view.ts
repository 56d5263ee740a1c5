// The Alerts view: the connection line and the kept alerts, newest first, each with its
// contract and transaction row. The list of alerts is owned elsewhere and handed in.

import { make_element } from "./dom";
import type { AlertFields } from "./alert_meta";

const LEVEL_CLASSES: readonly string[] = ["good", "bad", "warn", "info"];

function text_of(v: unknown): string {
  return typeof v === "string" ? v : "";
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
