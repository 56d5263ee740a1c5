// The scan flow, the recent scans and the watch list. Everything it needs of the page (the
// bridge, the bubble, the mood, the chat transcript) is handed in once through `ScanHost`, so
// this module stands below the views that call it.

import { make_element } from "./dom";
import {
  amount,
  CHAIN_LABELS,
  CHAIN_NAMES,
  chain_chip_label,
  chain_from_word,
  is_chain,
  most_liquid_chain,
  NO_ANSWER,
  plain_marks,
  scan_card_text,
  scan_memory_text,
  short_address,
  text_or_empty,
  token_label,
  watch_change_text,
  where_options,
  where_text,
  type ChainId,
  type ScanCard,
  type ScanVia,
  type WhereIsReply,
} from "./market_text";
import {
  DAY_MS,
  expire_watch,
  read_scans,
  read_watch,
  remember_scan,
  WATCH_KEPT,
  write_scans,
  write_watch,
  type RecentScan,
  type WatchEntry,
} from "./scan_store";
import type { Mood } from "./sprite";
import { is_plain_object } from "./storage";

export type Action = readonly [label: string, handler: () => void];
export type SayLevel = "good" | "bad" | "warn" | "info";

export interface SayOptions {
  level?: SayLevel;
  ms?: number;
  alert?: boolean;
  actions?: readonly Action[];
}

// The chat transcript and its history, as the scan flow writes into them.
export interface ScanChat {
  add_message(who: "user" | "zimo", text: string): HTMLElement;
  show_typing(message: HTMLElement): void;
  type_out(message: HTMLElement, text: string): Promise<void>;
  follow_log(): void;
  // Keeps the transcript at its newest line from now on.
  follow(): void;
  add_turn(role: "user" | "assistant", text: string): void;
  send_to_agent(text: string): void;
  // Marks the moment of the user's last input.
  input_seen(): void;
}

export interface ScanHost {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  say(text: string, options: SayOptions): void;
  set_mood(mood: Mood, ms: number): void;
  panel_open(): boolean;
  open_chat(): void;
  error_text(error: unknown): Promise<string>;
  // Linked, unlocked and not paused: the watch list may rescan.
  watch_allowed(): boolean;
  now(): number;
  chat: ScanChat;
}

export interface ScanOptions {
  said?: boolean;
  picked?: boolean;
}

export const WATCH_TICK_MS = 600_000;
const RESULT_BUBBLE_MS = 15_000;
const CHIPS_BUBBLE_MS = 20_000;
const WHERE_BUBBLE_MS = 9000;
const WATCH_BUBBLE_MS = 12_000;

export const scan_state = {
  recent: [] as RecentScan[],
  watch: [] as WatchEntry[],
};

let host: ScanHost | null = null;

function need(): ScanHost {
  if (!host) throw new Error("the scan flow runs before the page handed it its host");
  return host;
}

// Hands the flow its host and reads both stored lists; once at page load.
export function install_scans(h: ScanHost): void {
  host = h;
  scan_state.recent = read_scans(h.now());
  scan_state.watch = read_watch(h.now());
}

function chip_row(actions: readonly Action[]): HTMLElement {
  const row = make_element("div", "chips");
  for (const [label, handler] of actions) {
    const b = make_element("button", undefined, label);
    b.type = "button";
    b.addEventListener("click", () => handler());
    row.append(b);
  }
  return row;
}

function show_failure(message: HTMLElement, text: string, retry: () => void): void {
  message.className = "m zimo err";
  const again = make_element("button", undefined, "Retry");
  again.type = "button";
  again.addEventListener("click", retry);
  message.replaceChildren(make_element("span", undefined, `⚠️ ${text}`), make_element("br"), again);
}

function scan_chips(r: RecentScan): Action[] {
  const h = need();
  const about = `${token_label(r)} (${r.address} on ${CHAIN_NAMES[r.chain]})`;
  const ask = (text: string) => () => {
    h.open_chat();
    h.chat.send_to_agent(text);
  };
  return [
    ["Buy", ask(`Buy ${about} — propose a buy with my usual size.`)],
    ["Tell me about it", ask(`Tell me about ${about}.`)],
    ["👁 Watch", () => watch_token(r)],
  ];
}

// Puts a scan into the chat history and, after its text has been typed, its chips under it.
function record_scan_turns(
  r: RecentScan,
  text: string,
  message: HTMLElement | null,
  typed: Promise<void> = Promise.resolve(),
): void {
  const h = need();
  h.chat.add_turn("user", `scan ${r.address}`);
  h.chat.add_turn("assistant", `${scan_memory_text(r, r.via)}\n${plain_marks(text)}`);
  let target = message;
  if (!target) {
    h.chat.add_message("user", `scan ${r.address}`);
    target = h.chat.add_message("zimo", text);
  }
  const into = target;
  void typed
    .catch(() => undefined)
    .then(() => {
      into.append(chip_row(scan_chips(r)));
      h.chat.follow_log();
    });
}

async function ask_where(
  address: string,
  via: ScanVia,
  message: HTMLElement,
  closed: boolean,
): Promise<ChainId | null> {
  const h = need();
  let reply: WhereIsReply;
  try {
    const answer = await h.invoke("where_is", { tokenAddress: address });
    if (!is_plain_object(answer)) throw NO_ANSWER;
    reply = answer;
  } catch (e) {
    const text = `Couldn't tell which chain ${short_address(address)} is on: ${await h.error_text(e)}`;
    show_failure(message, text, () => void scan_token(address, null, via, { said: true }));
    if (closed) h.say(text, { level: "bad" });
    return null;
  }
  const options = where_options(reply);
  const first = options[0];
  if (reply.kind === "one" && first && is_chain(first.chain)) return first.chain;

  const text = where_text(reply, address);
  h.chat.add_turn("user", `scan ${address}`);
  h.chat.add_turn("assistant", text);
  const best = most_liquid_chain(reply);
  const chips: Action[] = options.map((o) => [
    chain_chip_label(o, best !== null && o.chain === best),
    () => void scan_token(address, text_or_empty(o.chain), via, { picked: true }),
  ]);
  const typed = h.chat.type_out(message, text);
  void typed
    .catch(() => undefined)
    .then(() => {
      if (chips.length > 0) message.append(chip_row(chips));
      h.chat.follow_log();
    });
  if (closed) {
    const some = chips.length > 0;
    h.say(text, { ms: some ? CHIPS_BUBBLE_MS : WHERE_BUBBLE_MS, ...(some ? {} : { level: "warn" }), actions: chips });
  }
  return null;
}

async function run_scan(
  address: string,
  chain: ChainId,
  via: ScanVia,
  message: HTMLElement,
  closed: boolean,
): Promise<void> {
  const h = need();
  let card: ScanCard;
  try {
    const reply = await h.invoke("scan", { chain, tokenAddress: address });
    if (!is_plain_object(reply) || !is_plain_object(reply["card"])) throw NO_ANSWER;
    card = reply["card"];
  } catch (e) {
    const text = `Couldn't scan ${short_address(address)} on ${CHAIN_NAMES[chain]}: ${await h.error_text(e)}`;
    h.chat.add_turn("user", `scan ${address}`);
    h.chat.add_turn("assistant", text);
    show_failure(message, text, () => void scan_token(address, chain, via, { said: true }));
    if (closed) h.say(text, { level: "bad" });
    return;
  }
  const now = h.now();
  const record: RecentScan = {
    address,
    chain,
    verdict: text_or_empty(card.verdict),
    headline: text_or_empty(card.headline),
    at: now,
    via,
  };
  if (text_or_empty(card.symbol) !== "") record.symbol = text_or_empty(card.symbol);
  if (amount(card.mcUsd) !== 0) record.mcUsd = amount(card.mcUsd);
  scan_state.recent = remember_scan(scan_state.recent, record, now);
  write_scans(scan_state.recent);

  const text = scan_card_text(card, chain, address);
  record_scan_turns(record, text, message, h.chat.type_out(message, text));
  const verdict = record.verdict;
  h.set_mood(verdict === "green" ? "happy" : verdict === "red" ? "sad" : "alert", 2000);
  if (closed) {
    const lines = plain_marks(text).split("\n").slice(0, 3).join("\n");
    h.say(lines, {
      level: verdict === "green" ? "good" : verdict === "red" ? "bad" : "warn",
      ms: RESULT_BUBBLE_MS,
      actions: [...scan_chips(record), ["Open chat", () => h.open_chat()]],
    });
  }
}

// Scans a token: picks its chain (asking the service when the address form does not tell),
// asks the scanner and writes the result into the chat, and into the bubble while the panel
// is closed.
export async function scan_token(
  address: string,
  word: string | null = null,
  via: ScanVia = "typed",
  options: ScanOptions = {},
): Promise<void> {
  const h = need();
  h.chat.input_seen();
  const closed = !h.panel_open();
  const named = chain_from_word(word);
  if (options.picked === true && named !== null) h.chat.add_message("user", CHAIN_LABELS[named]);
  else if (options.said !== true) h.chat.add_message("user", `scan ${address}${word ? ` on ${word}` : ""}`);
  h.chat.follow();
  const message = h.chat.add_message("zimo", "");
  h.chat.show_typing(message);
  if (closed) h.say(`Scanning ${short_address(address)}…`, { ms: 0 });

  try {
    const chain = named ?? (/^0x/i.test(address) ? await ask_where(address, via, message, closed) : "solana");
    if (chain !== null) await run_scan(address, chain, via, message, closed);
  } catch {
    // A fault of the page itself must still take the typing dots and the waiting bubble away.
    const text = `Couldn't scan ${short_address(address)}.`;
    show_failure(message, text, () => void scan_token(address, word, via, { said: true }));
    if (closed) h.say(text, { level: "bad" });
  }
}

// Shows the recent scans in the chat once at start-up, oldest first.
export function replay_scans(): void {
  for (const r of [...scan_state.recent].reverse()) {
    try {
      const text = scan_card_text(
        { symbol: r.symbol, verdict: r.verdict, headline: r.headline, mcUsd: r.mcUsd },
        r.chain,
        r.address,
      );
      record_scan_turns(r, text, null);
    } catch {
      // One scan that cannot be shown must not keep the others, or the start-up, from going on.
    }
  }
}

export function watch_token(r: RecentScan | WatchEntry): void {
  const h = need();
  const label = token_label(r);
  if (scan_state.watch.some((e) => e.address === r.address && e.chain === r.chain)) {
    h.say(`Already watching ${label}. 👁`, { ms: 3000 });
    return;
  }
  const entry: WatchEntry = { address: r.address, chain: r.chain, verdict: r.verdict, until: h.now() + DAY_MS };
  if (r.symbol !== undefined) entry.symbol = r.symbol;
  if (r.mcUsd !== undefined) entry.mcUsd = r.mcUsd;
  scan_state.watch = [...scan_state.watch, entry].slice(-WATCH_KEPT);
  write_watch(scan_state.watch);
  const text = `👁 Watching ${label} on ${CHAIN_NAMES[r.chain]} for 24 h — I'll tell you if it moves 25% or turns red.`;
  h.chat.add_turn("assistant", text);
  void h.chat.type_out(h.chat.add_message("zimo", ""), text).catch(() => undefined);
  if (!h.panel_open()) h.say(text, { ms: 5000 });
}

function stop_watching(entry: WatchEntry): void {
  scan_state.watch = scan_state.watch.filter((e) => e !== entry);
  write_watch(scan_state.watch);
}

// One tick of the watch timer: drops what has run out, then rescans each entry in turn.
export async function watch_tick(): Promise<void> {
  const h = need();
  scan_state.watch = expire_watch(scan_state.watch, h.now());
  write_watch(scan_state.watch);
  if (scan_state.watch.length === 0 || !h.watch_allowed()) return;
  for (const entry of [...scan_state.watch]) {
    let card: ScanCard;
    try {
      const reply = await h.invoke("scan", { chain: entry.chain, tokenAddress: entry.address });
      if (!is_plain_object(reply) || !is_plain_object(reply["card"])) continue;
      card = reply["card"];
    } catch {
      continue;
    }
    const text = watch_change_text(entry, card);
    if (text === null) continue;
    entry.verdict = text_or_empty(card.verdict);
    if (amount(card.mcUsd) !== 0) entry.mcUsd = amount(card.mcUsd);
    else delete entry.mcUsd;
    write_watch(scan_state.watch);
    h.chat.add_turn("assistant", text);
    h.chat.add_message("zimo", text);
    const red = card.verdict === "red";
    const who = entry.symbol ? `$${entry.symbol}` : entry.address;
    h.say(text, {
      level: red ? "bad" : "warn",
      ms: WATCH_BUBBLE_MS,
      alert: true,
      actions: [
        [
          "Tell me why",
          () => {
            h.open_chat();
            h.chat.send_to_agent(`${who} (${entry.address} on ${CHAIN_NAMES[entry.chain]}): why did it move?`);
          },
        ],
        ["Stop watching", () => stop_watching(entry)],
      ],
    });
    h.set_mood(red ? "sad" : "alert", 3000);
  }
}

export function start_watch_timer(): ReturnType<typeof setInterval> {
  return setInterval(() => void watch_tick().catch(() => undefined), WATCH_TICK_MS);
}
