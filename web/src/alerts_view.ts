// The Alerts view: the connection line and the kept alerts, newest first, each with its
// contract and transaction row. The alert store owns the list; this only shows it.

import { alert_list, alert_meta } from "./alerts";
import { by_id, make_element, set_text } from "./dom";
import type { AlertFields } from "./alert_meta";
import { conn_text, page, page_locked } from "./state";
import type { ViewContext } from "./view_context";

const LEVEL_CLASSES: readonly string[] = ["good", "bad", "warn", "info"];

function text_of(v: unknown): string {
  return typeof v === "string" ? v : "";
}

// One formatter for every line: building one per call costs more than the rest of a line.
let time_format: Intl.DateTimeFormat | null = null;

export function time_of_day(at: unknown): string {
  if (typeof at !== "number" || !Number.isFinite(at)) return "";
  try {
    time_format ??= new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "2-digit", second: "2-digit" });
    return time_format.format(at);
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

// An alert's line never changes once built, so each is built once; a new alert then costs one
// line, not the whole list.
const built = new WeakMap<object, HTMLElement>();

// Puts `blocks` into `list`, touching only what changed when the list only grew at the top or
// lost lines at the bottom, as it does when alerts arrive.
function place_blocks(list: HTMLElement, blocks: HTMLElement[]): void {
  const current = Array.from(list.children);
  const first = current[0];
  const at = first === undefined ? -1 : blocks.indexOf(first as HTMLElement);
  const tail = at < 0 ? [] : blocks.slice(at);
  if (at < 0 || current.length < tail.length || !tail.every((b, i) => current[i] === b)) {
    list.replaceChildren(...blocks);
    return;
  }
  list.prepend(...blocks.slice(0, at));
  for (const extra of current.slice(tail.length)) extra.remove();
}

// Rebuilds the list. `scroller` keeps the user's place: reading older alerts, a new one on top
// must not push what they read out of view.
export function render_alert_list<T extends AlertFields>(
  list: HTMLElement,
  scroller: HTMLElement | null,
  alerts: readonly T[],
  hidden_details: boolean,
  meta: (item: T) => HTMLElement | null,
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
    if (!item) continue;
    let block = built.get(item);
    if (!block) {
      block = alert_block(item, meta(item));
      built.set(item, block);
    }
    blocks.push(block);
  }
  place_blocks(list, blocks);
  if (scroller && top > 0) scroller.scrollTop = top + (scroller.scrollHeight - height);
}

export function render_alerts(ctx: ViewContext): void {
  render_conn(ctx);
  const hidden = page_locked() && page.status.lock.policy.hideDetails;
  render_alert_list(by_id("alist"), ctx.root, alert_list, hidden, alert_meta);
}

export function render_conn(_ctx: ViewContext): void {
  const line = by_id("conn");
  line.hidden = !page.status.linked;
  line.className = page.conn.ok ? "conn ok" : "conn bad";
  set_text(line, conn_text(page.conn.ok, page.conn.retryS));
}
