// A phrase said with its chips, and what each chip does. The chips lead to views above the
// bubble (the panel, the wallet, the chat, a scan), so they go through the page's hooks.

import { say, type BubbleAction, type BubbleOptions } from "./bubble";
import { by_id } from "./dom";
import type { Phrase } from "./phrase_book";
import type { Chip } from "./phrases";
import { small_talk } from "./small_talk";
import type { Level } from "./state";
import { clean_text } from "./text";
import { ui } from "./ui_hooks";

// The context a phrase's chips run with: the token, chain and ticker of what the phrase is about.
export interface ChipContext {
  token?: string | null;
  chain?: string | null;
  ticker?: string | null;
}

export interface PhraseOptions extends ChipContext {
  level?: Level;
  ms?: number;
  alert?: boolean;
  meta?: HTMLElement | null;
}

export const PHRASE_MS = 9000;
const ACK_MS = 2000;
const CHAT_INPUT_LIMIT = 2000;

export function say_phrase(phrase: Phrase, options: PhraseOptions = {}): void {
  const actions = phrase.chips.map((chip): BubbleAction => [chip.label, () => void run_chip(chip, options)]);
  const request: BubbleOptions = { ms: options.ms ?? PHRASE_MS, actions };
  if (options.level !== undefined) request.level = options.level;
  if (options.alert !== undefined) request.alert = options.alert;
  if (options.meta !== undefined) request.meta = options.meta;
  say(phrase.text, request);
}

function given(v: unknown): string | null {
  return typeof v === "string" && v !== "" ? v : null;
}

// What the "why" chips ask the agent.
export function why_text(context: ChipContext): string {
  const ticker = given(context.ticker) ?? "it";
  const token = given(context.token);
  const chain = given(context.chain);
  const about = token ? `${ticker} (${token}${chain ? ` on ${chain}` : ""})` : ticker;
  return `${about}: look it up and tell me what happened — why did it move?`;
}

export async function run_chip(chip: Chip, context: ChipContext = {}): Promise<void> {
  const ticker = given(context.ticker) ?? "it";
  const token = given(context.token);
  const chain = given(context.chain);
  switch (chip.act) {
    case "positions":
    case "alerts":
    case "chat":
      await ui().open_panel(chip.act);
      return;
    case "wallet":
      await ui().show_wallet(null);
      return;
    case "tp": {
      const tp = Number(chip.arg);
      await ui().show_wallet({ section: "settings", tp: Number.isFinite(tp) && tp !== 0 ? tp : 2 });
      return;
    }
    case "ack":
      say(small_talk("ack"), { ms: ACK_MS });
      return;
    case "sell": {
      const opened = ui().open_panel("chat");
      const input = by_id<HTMLInputElement>("msg");
      input.value = clean_text(`sell 25% of ${ticker}`, CHAT_INPUT_LIMIT);
      input.focus();
      await opened;
      return;
    }
    case "why": {
      const opened = ui().open_panel("chat");
      ui().send_to_agent(why_text(context));
      await opened;
      return;
    }
    case "scan":
      if (token) ui().scan_token(token, chain, "alert");
      else await ui().open_panel("chat");
      return;
  }
}
