// Alerts, scans, the watch list and the positions view. The road of an alert to the badge and
// the bubble stands; until the rest is built the views stay empty, an alert bubble carries no
// contract row and nothing is scanned.

import { say, say_phrase } from "./bubble";
import { set_mood } from "./mascot";
import { panel_open, showing_view, update_badge } from "./panel";
import { alert_phrase } from "./phrase_book";
import type { Mood } from "./sprite";
import { page, page_locked, type Level } from "./state";
import { is_plain_object } from "./storage";

export interface AlertItem {
  id?: unknown;
  title?: string;
  body?: string;
  level?: string;
  at?: number;
  token?: string;
  chain?: string;
  redacted?: boolean;
  event?: string;
  ev?: Record<string, unknown>;
}

export const ALERTS_KEPT = 100;
const ALERT_MOOD_MS = 4000;
const ALERT_BUBBLE_MS = 9000;
const LEVELS: readonly string[] = ["good", "bad", "warn", "info"];
const LEVEL_MOODS: Readonly<Record<string, Mood>> = { good: "hype", bad: "rekt", warn: "alert" };

export const alert_list: AlertItem[] = [];
// An alert's id may be any JSON value; it is kept as its JSON text, so 5 and "5" stay apart.
export const seen_alert_ids = new Set<string>();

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
    render_alerts();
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

// The contract and transaction row of an alert; none until the alerts view is built.
export function alert_meta(_item: AlertItem): HTMLElement | null {
  return null;
}

export function render_alerts(): void {}

export function render_conn(): void {}

export function render_positions(): void {}

export function scan_token(
  _address: string,
  _chain: string | null,
  _via: "typed" | "clipboard" | "alert" | "menu" = "typed",
): void {}

export function replay_scans(): void {}
