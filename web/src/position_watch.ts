// Watches the open positions between polls: a position reaching 2×, 5× or 10× its entry, and a
// fall of 25 points or more of P&L within 15 minutes. Pure: the caller polls, speaks and stores.

import type { SlotValues } from "./phrase_book";
import { is_plain_object } from "./storage";

export const MILESTONES_KEY = "zimo.milestones";
export const MILESTONE_STEPS: readonly number[] = [10, 5, 2];
export const DUMP_WINDOW_MS = 900_000;
export const DUMP_POINTS = 25;
export const DUMP_QUIET_MS = 3_600_000;

export interface WatchEvent {
  kind: "milestone" | "big_dump";
  values: SlotValues;
  symbol: string;
  chain: string;
}

interface Sample {
  at: number;
  pct: number;
}

// A stored map that is not an object, or a step that is not a number, counts as nothing
// announced: the worst case is one repeated line, never a watch that stops working.
export function read_milestones(stored: unknown): Map<string, number> {
  const map = new Map<string, number>();
  if (!is_plain_object(stored)) return map;
  for (const [key, v] of Object.entries(stored)) {
    if (typeof v === "number" && Number.isFinite(v)) map.set(key, v);
  }
  return map;
}

function text_of(v: unknown): string {
  return typeof v === "string" ? v : "";
}

export class PositionWatch {
  // Keyed by chain and symbol, as stored between runs.
  readonly milestones: Map<string, number>;
  // Keyed by chain and mint: two tokens that share a symbol on one chain are apart here, or a
  // copycat at 0 beside the real one at +100 would read as a dump of the real one.
  readonly samples = new Map<string, Sample[]>();
  readonly last_dump = new Map<string, number>();

  constructor(stored: unknown) {
    this.milestones = read_milestones(stored);
  }

  stored_milestones(): string {
    return JSON.stringify(Object.fromEntries(this.milestones));
  }

  // One poll's open positions, in reply order; `changed` says whether the milestones need
  // writing.
  check(rows: readonly unknown[], now: number): { events: WatchEvent[]; changed: boolean } {
    const events: WatchEvent[] = [];
    const open = new Set<string>();
    let changed = false;
    for (const row of rows) {
      if (!is_plain_object(row)) continue;
      const symbol = text_of(row["symbol"]);
      const chain = text_of(row["chain"]) || "solana";
      const key = `${chain}:${symbol}`;
      open.add(key);
      const pct = row["pnlPct"];
      if (typeof pct !== "number" || !Number.isFinite(pct)) continue;
      const ticker = `$${symbol}`;

      const multiple = 1 + pct / 100;
      const before = this.milestones.get(key) ?? 0;
      const step = MILESTONE_STEPS.find((m) => multiple >= m && m > before);
      if (step !== undefined) {
        this.milestones.set(key, step);
        changed = true;
        events.push({
          kind: "milestone",
          symbol,
          chain,
          values: { ticker, mult: `${step}\u00d7`, pct: `+${pct.toFixed(0)}%`, chain },
        });
      }

      const mint = text_of(row["mint"]);
      const sample_key = mint ? `${chain}:${mint}` : key;
      const recent = (this.samples.get(sample_key) ?? []).filter((s) => now - s.at < DUMP_WINDOW_MS);
      recent.push({ at: now, pct });
      this.samples.set(sample_key, recent);
      const peak = Math.max(...recent.map((s) => s.pct));
      const last = this.last_dump.get(sample_key);
      if (peak - pct >= DUMP_POINTS && (last === undefined || now - last > DUMP_QUIET_MS)) {
        this.last_dump.set(sample_key, now);
        events.push({
          kind: "big_dump",
          symbol,
          chain,
          values: { ticker, pct: `\u2212${(peak - pct).toFixed(0)}%`, chain },
        });
      }
    }
    for (const key of [...this.milestones.keys()]) if (!open.has(key)) this.milestones.delete(key);
    return { events, changed };
  }
}
