// How tokens, chains, amounts and scan results read on the page. Pure: no element, no storage.

import type { ScanVia } from "./ui_hooks";

export type { ScanVia };

// What a reply that is not an object reads as, in the texts of the flows that needed one.
export const NO_ANSWER = "the service sent no answer";

export const CHAIN_IDS = ["solana", "robinhood", "elysium", "ethereum", "base"] as const;
export type ChainId = (typeof CHAIN_IDS)[number];

export const CHAIN_LABELS: Readonly<Record<ChainId, string>> = {
  solana: "◎ Solana",
  robinhood: "🟩 Robinhood",
  elysium: "🔷 Elysium",
  ethereum: "🔹 Ethereum",
  base: "🔵 Base",
};

export const CHAIN_NAMES: Readonly<Record<ChainId, string>> = {
  solana: "Solana",
  robinhood: "Robinhood Chain",
  elysium: "Elysium",
  ethereum: "Ethereum",
  base: "Base",
};

const VIA_WORDS: Readonly<Record<ScanVia, string>> = {
  typed: "you asked",
  clipboard: "from the clipboard",
  alert: "from an alert",
  menu: "from the quick menu",
};

// What the scanner says about a token; every field as the service may have left it.
export interface ScanCard {
  symbol?: unknown;
  verdict?: unknown;
  headline?: unknown;
  mcUsd?: unknown;
  liqUsd?: unknown;
}

export interface ChainOption {
  chain?: unknown;
  liqUsd?: unknown;
  checked?: unknown;
}

export interface WhereIsReply {
  kind?: unknown;
  options?: unknown;
  searched?: unknown;
}

// The scan facts a token label, a card text or a memory line is made of.
export interface ScanFacts {
  address: string;
  chain: ChainId;
  symbol?: string | undefined;
  verdict?: string | undefined;
  headline?: string | undefined;
  mcUsd?: number | undefined;
}

export function is_chain(v: unknown): v is ChainId {
  return typeof v === "string" && (CHAIN_IDS as readonly string[]).includes(v);
}

export function chain_label(chain: unknown): string {
  return is_chain(chain) ? CHAIN_LABELS[chain] : String(chain ?? "");
}

export function chain_name(chain: unknown): string {
  return is_chain(chain) ? CHAIN_NAMES[chain] : String(chain ?? "");
}

// A number the service sent, or 0 for anything else.
export function amount(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) ? v : 0;
}

export function text_or_empty(v: unknown): string {
  return typeof v === "string" ? v : "";
}

export function short_address(address: string): string {
  const points = [...address];
  return `${points.slice(0, 6).join("")}…${points.slice(-4).join("")}`;
}

export function short_hash(hash: string): string {
  return hash.length > 14 ? `${hash.slice(0, 6)}…${hash.slice(-4)}` : hash;
}

export function usd_short(value: number): string {
  if (value >= 1e9) return `$${(value / 1e9).toFixed(2)}B`;
  if (value >= 1e6) return `$${(value / 1e6).toFixed(2)}M`;
  if (value >= 1e3) return `$${(value / 1e3).toFixed(1)}K`;
  return `$${Math.round(value)}`;
}

export function verdict_text(verdict: unknown): string {
  switch (verdict) {
    case "green":
      return "✅ No red flags found";
    case "red":
      return "⛔ RED";
    case "amber":
      return "⚠️ Caution";
    default:
      return "❔ Not checked";
  }
}

export function token_label(facts: { address: string; symbol?: string | undefined }): string {
  return facts.symbol ? `$${facts.symbol}` : short_address(facts.address);
}

// The chain a typed word points at, or none when the address form must decide.
export function chain_from_word(word: string | null | undefined): ChainId | null {
  const w = (word ?? "").toLowerCase().trim();
  if (w === "") return null;
  if (w.includes("sol")) return "solana";
  if (w.includes("ely") || w.includes("hype")) return "elysium";
  if (w.includes("robin") || /^rh\b/.test(w)) return "robinhood";
  if (/^base\b/.test(w)) return "base";
  if (w.startsWith("eth") || w.includes("ethereum") || w.includes("mainnet")) return "ethereum";
  return null;
}

function either_of(names: string[]): string {
  if (names.length <= 1) return names[0] ?? "any chain";
  return `${names.slice(0, -1).join(", ")} or ${names[names.length - 1]}`;
}

export function where_options(reply: WhereIsReply): ChainOption[] {
  return Array.isArray(reply.options)
    ? reply.options.filter((o): o is ChainOption => typeof o === "object" && o !== null)
    : [];
}

export function most_liquid_chain(reply: WhereIsReply): string | null {
  const first = where_options(reply)[0];
  if (!first || first.checked !== true || !(amount(first.liqUsd) > 0)) return null;
  return typeof first.chain === "string" ? first.chain : null;
}

export function where_text(reply: WhereIsReply, address: string): string {
  const s = short_address(address);
  if (reply.kind === "none") {
    const searched = Array.isArray(reply.searched) ? reply.searched.map(chain_name) : [];
    return `${s} isn't a token on ${either_of(searched)} — double-check the address?`;
  }
  if (reply.kind === "unknown") {
    return `I couldn't confirm which chain ${s} is on (a chain didn't answer). Pick one:`;
  }
  const best = most_liquid_chain(reply);
  const most = best !== null ? ` — most liquidity on ${chain_name(best)}` : "";
  return `${s} exists on more than one chain${most}. Which one?`;
}

export function chain_chip_label(option: ChainOption, star: boolean): string {
  const liq = amount(option.liqUsd);
  return (
    chain_label(option.chain) +
    (liq !== 0 ? ` · ${usd_short(liq)} liq` : "") +
    (star ? " ⭐" : "") +
    (option.checked !== true ? " · couldn't check" : "")
  );
}

export function scan_card_text(card: ScanCard, chain: ChainId, address: string): string {
  const symbol = text_or_empty(card.symbol);
  const verdict = verdict_text(card.verdict);
  const headline = text_or_empty(card.headline);
  const label = token_label({ address, symbol });
  const numbers = [
    amount(card.mcUsd) !== 0 ? `MC ${usd_short(amount(card.mcUsd))}` : "",
    amount(card.liqUsd) !== 0 ? `liq ${usd_short(amount(card.liqUsd))}` : "",
  ].filter((s) => s !== "");
  const lines = [
    `**${label}** · ${CHAIN_LABELS[chain]} · ${verdict}`,
    verdict.toLowerCase().includes(headline.trim().toLowerCase()) ? "" : headline,
    numbers.join(" · "),
    `\`${address}\``,
  ];
  return lines.filter((l) => l !== "").join("\n");
}

// The text with its bold and code marks taken out, for places that show no markdown.
export function plain_marks(text: string): string {
  return text.replaceAll("**", "").replaceAll("`", "");
}

export function scan_memory_text(facts: ScanFacts, via: ScanVia): string {
  const symbol = facts.symbol ? `$${facts.symbol} ` : "";
  const mc = amount(facts.mcUsd) !== 0 ? `, MC ${usd_short(amount(facts.mcUsd))}` : "";
  return (
    `[I scanned ${symbol}${facts.address} on ${CHAIN_NAMES[facts.chain]} (${VIA_WORDS[via]}): ` +
    `${verdict_text(facts.verdict)} — ${facts.headline ?? ""}${mc}.]`
  );
}

// What a rescan of a watched token has to say, or none when nothing worth a word happened.
export function watch_change_text(
  entry: { address: string; symbol?: string | undefined; verdict?: string | undefined; mcUsd?: number | undefined },
  card: ScanCard,
): string | null {
  const label = token_label(entry);
  if (card.verdict === "red" && entry.verdict !== "red") {
    return `👁 ${label} just turned ⛔ RED: ${text_or_empty(card.headline)}`;
  }
  const before = amount(entry.mcUsd);
  const after = amount(card.mcUsd);
  if (before === 0 || after === 0) return null;
  const change = after / before - 1;
  if (Math.abs(change) < 0.25) return null;
  const up = change > 0;
  return (
    `👁 ${label} ${up ? "pumped" : "dumped"} ${up ? "+" : ""}${Math.round(change * 100)}% — ` +
    `MC ${usd_short(before)} → ${usd_short(after)}`
  );
}
