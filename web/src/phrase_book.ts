// Picks the mascot's line for an event: a template whose slots all have values, not one of the
// last few said for that kind, and with nothing but a bare line while the app is locked.

import { PHRASE_KINDS, PhraseBank, PhraseChips, PhraseMoods, type Chip, type PhraseKind } from "./phrases";
import type { Mood } from "./sprite";
import { page_locked, type AlertItem } from "./state";
import { is_plain_object } from "./storage";

export interface Phrase {
  kind: PhraseKind;
  text: string;
  mood: Mood;
  chips: readonly Chip[];
}

export type SlotValues = Readonly<Record<string, unknown>>;

export interface PhraseBookOptions {
  random?: () => number;
  memory?: number;
}

// Bare lines are indexed after the templates, so one `recent` list covers both.
export const BARE_BASE = 1000;

// What a locked app must not tell: every amount, token, wallet and reason. The chain and the
// side say nothing about the holdings.
const LOCKED_HIDDEN = [
  "got",
  "spent",
  "mc",
  "pnl",
  "pct",
  "mult",
  "left",
  "price",
  "ticker",
  "who",
  "to",
  "reason",
  "dest",
] as const;

const SLOT = /\{([A-Za-z0-9_]+)\}/g;

export function slots_of(line: string): string[] {
  return [...line.matchAll(SLOT)].map((m) => m[1] ?? "");
}

function has_value(v: unknown): boolean {
  return v !== undefined && v !== null && v !== "";
}

export function fill_template(line: string, values: SlotValues): string {
  return line.replace(SLOT, (_, name: string) => {
    const v = Object.prototype.hasOwnProperty.call(values, name) ? values[name] : undefined;
    return v === undefined || v === null ? "" : String(v);
  });
}

export function is_phrase_kind(kind: unknown): kind is PhraseKind {
  return typeof kind === "string" && (PHRASE_KINDS as readonly string[]).includes(kind);
}

export class PhraseBook {
  readonly random: () => number;
  readonly memory: number;
  readonly recent = new Map<PhraseKind, number[]>();

  constructor(options: PhraseBookOptions = {}) {
    this.random = options.random ?? Math.random;
    this.memory = options.memory ?? 5;
  }

  say(kind: PhraseKind, values: SlotValues = {}, options: { locked?: boolean } = {}): Phrase {
    const entry = PhraseBank[kind];
    const copy: Record<string, unknown> = { ...values };
    const locked = options.locked === true;
    if (locked) for (const key of LOCKED_HIDDEN) delete copy[key];

    let candidates: { index: number; line: string }[] = [];
    if (!locked) {
      entry.lines.forEach((line, index) => {
        if (slots_of(line).every((s) => has_value(copy[s]))) candidates.push({ index, line });
      });
    }
    if (candidates.length === 0) {
      candidates = entry.bare.map((line, i) => ({ index: BARE_BASE + i, line }));
    }

    const recent = this.recent.get(kind) ?? [];
    const fresh = candidates.filter((c) => !recent.includes(c.index));
    const pool = fresh.length > 0 ? fresh : candidates;
    // A source that returns the top of its range lands on the first element, not past the end.
    const picked = pool[Math.floor(this.random() * pool.length) % pool.length] ?? candidates[0];
    if (!picked) throw new Error(`phrase kind ${kind} has no lines`);
    const remembered = [...recent, picked.index];
    this.recent.set(kind, remembered.slice(Math.max(0, remembered.length - this.memory)));

    const pct = copy["pct"];
    const loss = typeof pct === "string" && pct.startsWith("-");
    const mood = loss && (kind === "sell_filled" || kind === "trail_exit") ? "sad" : PhraseMoods[kind];
    const chips = locked ? [] : (PhraseChips[kind] ?? []);
    return { kind, text: fill_template(picked.line, copy), mood, chips };
  }
}

// The page's one book: repeats are avoided for as long as the page lives.
export const phrase_book = new PhraseBook();

export function greeting_kind(hour: number): PhraseKind {
  if (hour >= 5 && hour <= 11) return "greet_morning";
  if (hour >= 12 && hour <= 16) return "greet_afternoon";
  if (hour >= 17 && hour <= 21) return "greet_evening";
  return "greet_night";
}

// The line for an alert, or none when its event is not a kind the book knows; a redacted alert
// and a locked page get a bare line.
export function alert_phrase(
  item: AlertItem,
  book: PhraseBook = phrase_book,
  locked: boolean = page_locked(),
): Phrase | null {
  const ev = is_plain_object(item.ev) ? item.ev : null;
  const named = ev?.["e"];
  const kind = ev && named !== undefined && named !== null ? named : item.event;
  if (!is_phrase_kind(kind)) return null;
  const values = ev ? Object.fromEntries(Object.entries(ev).filter(([key]) => key !== "e" && key !== "tx")) : {};
  return book.say(kind, values, { locked: locked || item.redacted === true });
}
