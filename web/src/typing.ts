// When each character of a reply shows while it is typed out: a steady pace, short pauses after
// line breaks and punctuation, and never longer than the cap however long the reply.

export interface TypingOptions {
  cps?: number;
  maxMs?: number;
}

export const DEFAULT_CPS = 45;
export const DEFAULT_MAX_MS = 3500;
const LINE_PAUSE_MS = 120;
const STOP_PAUSE_MS = 180;
const COMMA_PAUSE_MS = 70;
const STOPS = new Set([".", "!", "?", "…"]);
const COMMAS = new Set([",", ";", ":", "—"]);

function clamp_cps(cps: number | undefined): number {
  if (cps === undefined || !Number.isFinite(cps)) return DEFAULT_CPS;
  return Math.min(60, Math.max(30, cps));
}

// The time, in ms from the start, at which each code point shows.
export function typing_schedule(text: string, options: TypingOptions = {}): number[] {
  const chars = Array.from(text);
  const base = 1000 / clamp_cps(options.cps);
  const max = options.maxMs !== undefined && Number.isFinite(options.maxMs) ? options.maxMs : DEFAULT_MAX_MS;
  const delays = chars.map((c, i) => {
    const next = chars[i + 1];
    const at_break = next === undefined || next === " " || next === "\n";
    let delay = base;
    if (c === "\n") delay += LINE_PAUSE_MS;
    else if (at_break && STOPS.has(c)) delay += STOP_PAUSE_MS;
    else if (at_break && COMMAS.has(c)) delay += COMMA_PAUSE_MS;
    return delay;
  });
  const total = delays.reduce((a, b) => a + b, 0);
  const scale = total > max && total > 0 ? max / total : 1;
  let sum = 0;
  return delays.map((d) => (sum += d * scale));
}

// How many code points show `elapsed` ms after the start: the schedule is sorted, so a
// bisection finds it however long the reply.
export function visible_count(schedule: readonly number[], elapsed: number): number {
  let lo = 0;
  let hi = schedule.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if ((schedule[mid] ?? Infinity) <= elapsed) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function count_of(text: string, marker: string): number {
  return text.split(marker).length - 1;
}

// A half-typed bold or code span hides its opening marker until the closing one is typed.
export function without_unpaired_markers(prefix: string): string {
  let shown = prefix;
  if (count_of(shown, "**") % 2 === 1) shown = shown.slice(0, shown.lastIndexOf("**"));
  if (count_of(shown, "`") % 2 === 1) shown = shown.slice(0, shown.lastIndexOf("`"));
  return shown;
}
