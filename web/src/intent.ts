// What a chat line asks for. Lines the page can answer itself never reach the assistant; the
// order of the rules matters: research and trade words win over everything the page knows.

import type { SmallTalkTopic } from "./small_talk";

export type IntentKind =
  | "ai"
  | "scan"
  | "positions"
  | "alerts"
  | "wallet"
  | "lock"
  | "pause"
  | "resume"
  | "help"
  | "smalltalk";

export type AiWhy = "explicit" | "trade" | "freeform";
export type WalletSection = "deposit" | "withdraw" | "bridge" | "settings";

export interface Intent {
  kind: IntentKind;
  why?: AiWhy;
  topic?: SmallTalkTopic;
  address?: string;
  chain?: string;
  section?: WalletSection;
}

const RESEARCH =
  /\b(look ?(it |this |that )?up|tell me (about|more)|what do you think|thoughts on|why (did|is|was|has)|explain|research|analy[sz]e|deep dive|is (it|this) (a )?(rug|scam|legit))\b/;
const TRADE = /\b(buy|sell|ape|swap|long|short|take profit|set (a )?(tp|sl|stop))\b/;
const NOT_A_TRADE = /^(show|what|how)/;

const EVM_ADDRESS = /0x[0-9a-fA-F]{40}/;
const SOLANA_WORD = /\b[1-9A-HJ-NP-Za-km-z]{32,44}\b/;
const SCAN_LINE =
  /^(?:(?:scan|check)\s+)?(\S+)(?:\s+(?:on\s+)?(solana|sol|robinhood chain|robinhood|rh|elysium|ely|ethereum|eth|base))?$/i;

const FIXED: readonly (readonly [RegExp, Intent])[] = [
  [
    /^(?:(?:show|see|check) )?(?:me )?(?:my )?(?:positions?|bags?|holdings|portfolio|pnl|p ?& ?l|open trades)$|^how are my (?:bags|positions)/,
    { kind: "positions" },
  ],
  [/^(?:(?:show|see) )?(?:my )?alerts$|^(?:what['’]?s new|anything new|catch me up|what did i miss)$/, { kind: "alerts" }],
  [/^(?:(?:show|open) )?(?:my )?(?:wallet|balances?)$/, { kind: "wallet" }],
  [/^(?:deposit|deposit address|my address)$/, { kind: "wallet", section: "deposit" }],
  [/^withdraw$/, { kind: "wallet", section: "withdraw" }],
  [/^bridge$/, { kind: "wallet", section: "bridge" }],
  [/^(?:settings|my settings|presets)$/, { kind: "wallet", section: "settings" }],
  [/^(?:lock|lock zimo|lock it|lock up)$/, { kind: "lock" }],
  [/^(?:pause|mute|quiet|be quiet|shh+)$/, { kind: "pause" }],
  [/^(?:resume|unmute|unpause|wake up)$/, { kind: "resume" }],
  [/^(?:help|commands|what can you do|how does this work)$/, { kind: "help" }],
  [/^(?:gm|good morning|morning)$/, { kind: "smalltalk", topic: "gm" }],
  [/^(?:gn|good night|night)$/, { kind: "smalltalk", topic: "gn" }],
  [/^(?:hi|hey|hello|yo|sup|hiya|howdy)(?: zimo)?$/, { kind: "smalltalk", topic: "hi" }],
  [/^(?:thanks|thank you|ty|thx|tysm|cheers)(?: zimo)?$/, { kind: "smalltalk", topic: "thanks" }],
  [/^(?:bye|cya|see ya|later|ttyl)$/, { kind: "smalltalk", topic: "bye" }],
  [/^(?:ok|okay|k|cool|nice|lol|lmao|great|sweet|got it|all good|alright)$/, { kind: "smalltalk", topic: "ack" }],
  [/^how (are|r) (you|u)( doing)?$/, { kind: "smalltalk", topic: "how" }],
];

export function normalize_line(line: string): string {
  return line
    .toLowerCase()
    .replace(/(?:[!?.,]|\u{1F34C})+/gu, " ")
    .replace(/\s+/g, " ")
    .trim();
}

// The token address a line holds: an EVM address anywhere, else a whole Solana-form word.
export function find_address(line: string): string | null {
  return EVM_ADDRESS.exec(line)?.[0] ?? SOLANA_WORD.exec(line)?.[0] ?? null;
}

function scan_intent(line: string): Intent | null {
  const address = find_address(line);
  if (address === null) return null;
  const m = SCAN_LINE.exec(line.trim());
  if (!m || m[1] !== address) return null;
  const intent: Intent = { kind: "scan", address };
  if (m[2] !== undefined) intent.chain = m[2].toLowerCase();
  return intent;
}

export function parse_intent(line: string): Intent {
  const n = normalize_line(line);
  if (n === "") return { kind: "smalltalk", topic: "ack" };
  if (RESEARCH.test(n)) return { kind: "ai", why: "explicit" };
  if (TRADE.test(n) && !NOT_A_TRADE.test(n)) return { kind: "ai", why: "trade" };
  const scan = scan_intent(line);
  if (scan) return scan;
  for (const [pattern, intent] of FIXED) if (pattern.test(n)) return { ...intent };
  return { kind: "ai", why: "freeform" };
}
