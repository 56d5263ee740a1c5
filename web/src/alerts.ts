// The alerts the page keeps: the list, the ids already seen, the unread count on the Alerts tab's
// badge, and the road of a new alert to the badge, the mascot and the bubble. The alerts view
// only shows this list; it is reached through the page's hooks, never imported here.

import { alert_meta as meta_row } from "./alert_meta";
import { invoke } from "./bridge";
import { say, show_toast } from "./bubble";
import { say_phrase } from "./chips";
import { by_id, set_text } from "./dom";
import { set_mood } from "./mascot";
import { alert_phrase } from "./phrase_book";
import type { Mood } from "./sprite";
import { page, page_locked, type AlertItem, type Level } from "./state";
import { is_plain_object } from "./storage";
import { ui } from "./ui_hooks";
import { panel_open, showing_view } from "./visibility";

export const ALERTS_KEPT = 100;
const ALERT_MOOD_MS = 4000;
const ALERT_BUBBLE_MS = 9000;
const LEVELS: readonly string[] = ["good", "bad", "warn", "info"];
const LEVEL_MOODS: Readonly<Record<string, Mood>> = { good: "hype", bad: "rekt", warn: "alert" };

export const alert_list: AlertItem[] = [];
// An alert's id may be any JSON value; it is kept as its JSON text, so 5 and "5" stay apart.
export const seen_alert_ids = new Set<string>();

export function update_badge(): void {
  const badge = by_id("abadge");
  set_text(badge, String(Math.min(page.unread_count, 99)));
  badge.hidden = page.unread_count <= 0;
}

export function mark_alerts_read(): void {
  page.unread_count = 0;
  update_badge();
}

// Forgets every alert, so none shows or counts as unread after a reset or a lock that hides
// details, and one sent again later is taken as new.
export function clear_alerts(): void {
  alert_list.length = 0;
  seen_alert_ids.clear();
  mark_alerts_read();
}

function level_of(item: AlertItem): Level | undefined {
  return typeof item.level === "string" && LEVELS.includes(item.level) ? (item.level as Level) : undefined;
}

function text_of(v: unknown): string {
  return typeof v === "string" ? v : "";
}

export function on_alert(payload: unknown): void {
  if (!is_plain_object(payload)) return;
  const item = payload as AlertItem;
  const id: unknown = item.id;
  if (id === undefined || id === null) return;
  const key = JSON.stringify(id);
  if (seen_alert_ids.has(key)) return;
  seen_alert_ids.add(key);
  alert_list.push(item);
  while (alert_list.length > ALERTS_KEPT) alert_list.shift();

  if (showing_view() === "alerts") {
    ui().refresh_view("alerts");
  } else {
    page.unread_count += 1;
    update_badge();
  }

  const locked = page_locked();
  const phrase = alert_phrase(item);
  const meta = alert_meta(item);
  if (phrase) {
    set_mood(phrase.mood, ALERT_MOOD_MS);
    if (panel_open()) return;
    const ev = is_plain_object(item.ev) ? item.ev : null;
    const level = locked ? "info" : level_of(item);
    say_phrase(phrase, {
      ...(level !== undefined ? { level } : {}),
      alert: true,
      token: typeof item.token === "string" ? item.token : null,
      chain: typeof item.chain === "string" ? item.chain : null,
      ticker: typeof ev?.["ticker"] === "string" ? ev["ticker"] : null,
      meta,
    });
    return;
  }
  const level = level_of(item);
  if (!locked) set_mood(LEVEL_MOODS[level ?? ""] ?? "happy", ALERT_MOOD_MS);
  if (panel_open()) return;
  say(`${text_of(item.title)}\n${text_of(item.body)}`, {
    ...(level !== undefined ? { level } : {}),
    ms: ALERT_BUBBLE_MS,
    alert: true,
    meta,
  });
}

function copy_text(text: string): Promise<void> {
  const clipboard = (globalThis as { navigator?: { clipboard?: { writeText(t: string): Promise<void> } } }).navigator
    ?.clipboard;
  return clipboard ? clipboard.writeText(text) : Promise.reject(new Error("no clipboard"));
}

// The contract and transaction row of an alert, for its bubble and its line in the list.
export function alert_meta(item: AlertItem): HTMLElement | null {
  return meta_row(item, {
    toast: show_toast,
    open_tx: (chain, hash) => invoke("open_tx", { chain, hash }),
    copy: copy_text,
  });
}
