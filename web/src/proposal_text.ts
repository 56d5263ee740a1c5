// The words of a proposal card, derived from the service's proposal alone.

export interface ProposalIntent {
  side?: unknown;
  symbol?: unknown;
  token?: unknown;
  chain?: unknown;
  amount?: unknown;
  pct?: unknown;
  via?: unknown;
}

export interface ProposalCardData {
  id?: unknown;
  intent?: ProposalIntent;
  card?: { verdict?: unknown; verdictReason?: unknown; amountUsd?: unknown };
  needsOverride?: unknown;
}

export interface CardPolicy {
  everyTrade: boolean;
  touchId: boolean;
}

export const OWN_WALLET_STATUS = "Signs with your own wallet — finish it in the Marlode.";
export const DANGER_STATUS = "Scanner says DANGER — only the Marlode's typed override can buy this.";

function text(v: unknown): string {
  return typeof v === "string" ? v : "";
}

function number_or_mark(v: unknown): string {
  return typeof v === "number" && Number.isFinite(v) ? String(v) : "?";
}

function object_or_empty<T extends object>(v: unknown): Partial<T> {
  return v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Partial<T>) : {};
}

export function intent_of(p: ProposalCardData): ProposalIntent {
  return object_or_empty<ProposalIntent>(p.intent);
}

export function side_of(p: ProposalCardData): string {
  return text(intent_of(p).side).toUpperCase();
}

// The same rule as the core's, so the card and the native dialog never tell a buy apart
// differently.
export function is_buy(p: ProposalCardData): boolean {
  return side_of(p) === "BUY";
}

export function card_unit(chain: unknown): string {
  if (chain === "solana") return "SOL";
  if (chain === "elysium") return "HYPE";
  return "ETH";
}

export function card_label(p: ProposalCardData): string {
  const intent = intent_of(p);
  const symbol = text(intent.symbol);
  if (symbol !== "") return `$${symbol}`;
  return `${Array.from(text(intent.token)).slice(0, 6).join("")}…`;
}

export function card_size(p: ProposalCardData): string {
  const intent = intent_of(p);
  if (!is_buy(p)) return `${number_or_mark(intent.pct)}% of position`;
  const usd = object_or_empty<{ amountUsd: unknown }>(p.card).amountUsd;
  const worth = typeof usd === "number" && Number.isFinite(usd) && usd !== 0 ? ` (~$${usd.toFixed(0)})` : "";
  return `${number_or_mark(intent.amount)} ${card_unit(intent.chain)}${worth}`;
}

export function check_words(policy: CardPolicy, bio: boolean): string {
  if (!policy.everyTrade) return "";
  return bio ? " with your PIN / Touch ID" : " with your PIN";
}

export function card_explanation(p: ProposalCardData, policy: CardPolicy, bio: boolean): string {
  const words = check_words(policy, bio);
  const label = card_label(p);
  if (is_buy(p)) {
    return `Confirm = buy ${label} with ${card_size(p)} from your quillmarbot wallet. You'll check it once more${words} before it's sent.`;
  }
  const pct = number_or_mark(intent_of(p).pct);
  return `Confirm = sell ${pct}% of your ${label}. You'll check it once more${words} before it's sent.`;
}

export function via_bot(p: ProposalCardData): boolean {
  return intent_of(p).via === "bot";
}

export function wallet_text(p: ProposalCardData): string {
  return via_bot(p) ? "quillmarbot wallet" : "your wallet (Marlode)";
}

// Why this desktop may not confirm the proposal, or null when it may.
export function blocked_status(p: ProposalCardData): string | null {
  if (p.needsOverride === true) return DANGER_STATUS;
  if (!via_bot(p)) return OWN_WALLET_STATUS;
  return null;
}

export function chain_name(chain: unknown): string {
  const c = text(chain);
  return c.charAt(0).toUpperCase() + c.slice(1);
}

// The scanner's verdict as a class: the known words get their colour, anything else none.
export function verdict_class(verdict: unknown): string {
  const v = text(verdict);
  return /^[a-z]+$/.test(v) ? `chip ${v}` : "chip";
}
