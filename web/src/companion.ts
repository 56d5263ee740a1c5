// The companion timers: the greeting at start, an idle line now and then during the day, and the
// watch over the open positions for milestones and dumps. They sit below the panel: what they
// say leads to it only through the chips of their phrases.

import { invoke } from "./bridge";
import { say_phrase } from "./chips";
import { set_mood } from "./mascot";
import { greeting_kind, phrase_book } from "./phrase_book";
import type { PhraseKind } from "./phrases";
import { MILESTONES_KEY, PositionWatch, type WatchEvent } from "./position_watch";
import { page, page_locked } from "./state";
import { is_plain_object, read_json, read_key, write_key } from "./storage";
import type { UiHooks } from "./ui_hooks";
import { last_input_at, mark_input } from "./user_input";
import { bubble_showing, panel_open } from "./visibility";

export const LAST_SEEN_KEY = "zimo.lastSeen";
export const LAST_SEEN_EVERY_MS = 60_000;
export const GREET_QUIET_MS = 1_800_000;
export const WELCOME_BACK_MS = 43_200_000;
export const IDLE_TICK_MS = 300_000;
export const IDLE_AFTER_INPUT_MS = 7_200_000;
export const IDLE_SPACING_MS = 10_800_000;
export const FIRST_POLL_MS = 20_000;
export const POLL_TICK_MS = 30_000;
export const ACTIVE_POLL_MS = 90_000;
export const QUIET_POLL_MS = 300_000;
export const RECENT_INPUT_MS = 600_000;
const POLL_SLACK_MS = 1000;
const LINE_MS = 8000;
const MOOD_MS = 4000;
const DAY_STARTS = 8;
const NIGHT_STARTS = 22;

export function read_last_seen(text: string | null): number | null {
  if (text === null || text.trim() === "") return null;
  const at = Number(text);
  return Number.isFinite(at) ? at : null;
}

// Which greeting the page start gets, if any.
export function greeting_for(last_seen: number | null, now: number, hour: number): PhraseKind | null {
  if (last_seen !== null) {
    const away = now - last_seen;
    if (away < GREET_QUIET_MS) return null;
    if (away < WELCOME_BACK_MS) return "welcome_back";
  }
  return greeting_kind(hour);
}

// The clock's part of the idle line's rule; the state's part is `companion_may_run`.
export function idle_line_due(now: number, hour: number, input_at: number, last_line_at: number): boolean {
  if (hour < DAY_STARTS || hour >= NIGHT_STARTS) return false;
  return now - input_at >= IDLE_AFTER_INPUT_MS && now - last_line_at >= IDLE_SPACING_MS;
}

export function poll_interval(now: number, input_at: number, panel: boolean): number {
  return panel || now - input_at < RECENT_INPUT_MS ? ACTIVE_POLL_MS : QUIET_POLL_MS;
}

// Linked, unlocked, set up and not paused: the only state in which the mascot speaks up on its
// own or asks for positions.
export function companion_may_run(): boolean {
  return page.status.linked && !page_locked() && !page.status.paused;
}

type Timer = ReturnType<typeof setTimeout>;

const companion = {
  started_at: null as number | null,
  last_idle_at: 0,
  last_poll_at: null as number | null,
  watch: null as PositionWatch | null,
  seen_timer: null as Timer | null,
  idle_timer: null as Timer | null,
  first_poll: null as Timer | null,
  poll_timer: null as Timer | null,
};

const on_input = (): void => mark_input();

export function greet(_hooks: UiHooks): void {
  const now = Date.now();
  const kind = greeting_for(read_last_seen(read_key(LAST_SEEN_KEY)), now, new Date(now).getHours());
  if (kind !== null) say_phrase(phrase_book.say(kind), { ms: LINE_MS });
}

function write_last_seen(): void {
  write_key(LAST_SEEN_KEY, String(Date.now()));
}

export function companion_timers(_hooks: UiHooks): void {
  if (companion.started_at !== null) return;
  const now = Date.now();
  companion.started_at = now;
  companion.last_idle_at = now;
  companion.watch = new PositionWatch(read_json(MILESTONES_KEY));
  write_last_seen();
  companion.seen_timer = setInterval(write_last_seen, LAST_SEEN_EVERY_MS);
  if (typeof document !== "undefined") {
    document.addEventListener("pointerdown", on_input, true);
    document.addEventListener("keydown", on_input, true);
  }
  companion_sync();
}

// Starts the idle line and the positions poll when the state allows them and stops them when
// it does not; run after every change of link, lock or pause. Running it twice starts nothing
// twice.
export function companion_sync(): void {
  if (companion.started_at === null) return;
  if (!companion_may_run()) {
    stop_timer("idle_timer");
    stop_timer("first_poll");
    stop_timer("poll_timer");
    return;
  }
  companion.idle_timer ??= setInterval(idle_line, IDLE_TICK_MS);
  if (companion.first_poll !== null || companion.poll_timer !== null) return;
  if (companion.last_poll_at === null) {
    const delay = Math.max(0, companion.started_at + FIRST_POLL_MS - Date.now());
    companion.first_poll = setTimeout(() => {
      companion.first_poll = null;
      run_poll(Date.now());
      companion.poll_timer ??= setInterval(poll_tick, POLL_TICK_MS);
    }, delay);
  } else {
    companion.poll_timer = setInterval(poll_tick, POLL_TICK_MS);
  }
}

function stop_timer(name: "seen_timer" | "idle_timer" | "first_poll" | "poll_timer"): void {
  const timer = companion[name];
  if (timer !== null) {
    clearTimeout(timer);
    clearInterval(timer);
  }
  companion[name] = null;
}

// Tests start each case afresh.
export function reset_companion(): void {
  for (const name of ["seen_timer", "idle_timer", "first_poll", "poll_timer"] as const) stop_timer(name);
  companion.started_at = null;
  companion.last_poll_at = null;
  companion.watch = null;
  if (typeof document !== "undefined") {
    document.removeEventListener?.("pointerdown", on_input, true);
    document.removeEventListener?.("keydown", on_input, true);
  }
}

export function companion_running(): { idle: boolean; poll: boolean } {
  return {
    idle: companion.idle_timer !== null,
    poll: companion.first_poll !== null || companion.poll_timer !== null,
  };
}

function idle_line(): void {
  if (!companion_may_run() || panel_open() || bubble_showing()) return;
  const now = Date.now();
  if (!idle_line_due(now, new Date(now).getHours(), last_input_at(), companion.last_idle_at)) return;
  companion.last_idle_at = now;
  say_phrase(phrase_book.say("idle"), { ms: LINE_MS });
}

function poll_tick(): void {
  const now = Date.now();
  const interval = poll_interval(now, last_input_at(), panel_open());
  if (companion.last_poll_at !== null && now - companion.last_poll_at < interval - POLL_SLACK_MS) return;
  run_poll(now);
}

function run_poll(now: number): void {
  companion.last_poll_at = now;
  void position_check();
}

export async function position_check(): Promise<void> {
  if (!companion_may_run() || companion.watch === null) return;
  let reply: unknown;
  try {
    reply = await invoke("positions");
  } catch {
    return;
  }
  // The app may have locked while the answer was on its way.
  const watch = companion.watch;
  if (!companion_may_run() || watch === null) return;
  if (!is_plain_object(reply) || reply["linked"] !== true) return;
  const open = Array.isArray(reply["open"]) ? (reply["open"] as unknown[]) : [];
  const { events, changed } = watch.check(open, Date.now());
  if (changed) write_key(MILESTONES_KEY, watch.stored_milestones());
  for (const event of events) speak(event);
}

function speak(event: WatchEvent): void {
  const phrase = phrase_book.say(event.kind, event.values);
  set_mood(phrase.mood, MOOD_MS);
  if (panel_open()) return;
  say_phrase(phrase, {
    alert: true,
    level: event.kind === "milestone" ? "good" : "warn",
    ticker: `$${event.symbol}`,
    chain: event.chain,
  });
}
