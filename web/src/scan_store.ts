// The recent scans and the watch list as the page keeps them in local storage. Stored lists
// come back through a strict reading: an entry of the wrong shape is dropped on load, so no
// later step ever meets one.

import { amount, is_chain, type ChainId, type ScanVia } from "./market_text";
import { is_plain_object, read_key, write_key } from "./storage";

export const SCANS_KEY = "zimo.scans";
export const WATCH_KEY = "zimo.watch";
export const DAY_MS = 86_400_000;
export const SCANS_KEPT = 10;
export const WATCH_KEPT = 5;

const VIAS: readonly string[] = ["typed", "clipboard", "alert", "menu"];

export interface RecentScan {
  address: string;
  chain: ChainId;
  symbol?: string;
  verdict: string;
  headline: string;
  mcUsd?: number;
  at: number;
  via: ScanVia;
}

export interface WatchEntry {
  address: string;
  chain: ChainId;
  symbol?: string;
  mcUsd?: number;
  verdict: string;
  until: number;
}

function stored_array(text: string | null): unknown[] {
  try {
    const v: unknown = JSON.parse(text ?? "[]");
    return Array.isArray(v) ? v : [];
  } catch {
    return [];
  }
}

function finite(v: unknown): v is number {
  return typeof v === "number" && Number.isFinite(v);
}

// The parts every stored token entry shares, or none when its address or chain is unusable.
function token_part(v: unknown): { address: string; chain: ChainId; symbol?: string; mcUsd?: number; verdict: string } | null {
  if (!is_plain_object(v) || typeof v["address"] !== "string" || !is_chain(v["chain"])) return null;
  const part: { address: string; chain: ChainId; symbol?: string; mcUsd?: number; verdict: string } = {
    address: v["address"],
    chain: v["chain"],
    verdict: typeof v["verdict"] === "string" ? v["verdict"] : "",
  };
  if (typeof v["symbol"] === "string" && v["symbol"] !== "") part.symbol = v["symbol"];
  if (amount(v["mcUsd"]) !== 0) part.mcUsd = amount(v["mcUsd"]);
  return part;
}

export function load_scans(text: string | null, now: number): RecentScan[] {
  const kept: RecentScan[] = [];
  for (const v of stored_array(text)) {
    const part = token_part(v);
    if (!part || !is_plain_object(v) || !finite(v["at"]) || !(now - v["at"] < DAY_MS)) continue;
    const via = typeof v["via"] === "string" && VIAS.includes(v["via"]) ? (v["via"] as ScanVia) : "typed";
    const headline = typeof v["headline"] === "string" ? v["headline"] : "";
    kept.push({ ...part, headline, at: v["at"], via });
  }
  return kept.slice(0, SCANS_KEPT);
}

export function remember_scan(list: readonly RecentScan[], record: RecentScan, now: number): RecentScan[] {
  const same = (s: RecentScan): boolean =>
    s.chain === record.chain && s.address.toLowerCase() === record.address.toLowerCase();
  return [record, ...list.filter((s) => !same(s))].filter((s) => now - s.at < DAY_MS).slice(0, SCANS_KEPT);
}

export function load_watch(text: string | null, now: number): WatchEntry[] {
  const kept: WatchEntry[] = [];
  for (const v of stored_array(text)) {
    const part = token_part(v);
    if (!part || !is_plain_object(v) || !finite(v["until"]) || v["until"] < now) continue;
    kept.push({ ...part, until: v["until"] });
  }
  return kept.slice(-WATCH_KEPT);
}

export function expire_watch(list: readonly WatchEntry[], now: number): WatchEntry[] {
  return list.filter((e) => e.until >= now);
}

export function read_scans(now: number): RecentScan[] {
  return load_scans(read_key(SCANS_KEY), now);
}

export function read_watch(now: number): WatchEntry[] {
  return load_watch(read_key(WATCH_KEY), now);
}

export function write_scans(list: readonly RecentScan[]): void {
  write_key(SCANS_KEY, JSON.stringify(list));
}

export function write_watch(list: readonly WatchEntry[]): void {
  write_key(WATCH_KEY, JSON.stringify(list));
}
