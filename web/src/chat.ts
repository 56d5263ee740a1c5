// The chat view: lines the page can answer itself are answered here; everything else goes to
// the service's assistant with the last 12 turns, and its trade proposals become cards.

import { invoke, invoke_quietly } from "./bridge";
import {
  ChatHistory,
  chat_log_state,
  chat_placeholder,
  add_message,
  follow_log,
  note_scroll,
  scroll_log_to_bottom,
  show_typing,
  type_out,
} from "./chat_log";
import {
  alerts_answer,
  HELP_TEXT,
  LOCK_ANSWER,
  NO_REPLY,
  PAUSE_ANSWER,
  PERPS_NOTE,
  positions_answer,
  RESUME_ANSWER,
  WALLET_ANSWER,
} from "./chat_answers";
import { alert_list } from "./alerts";
import { button } from "./controls";
import { by_id, make_element } from "./dom";
import { parse_intent, type Intent } from "./intent";
import { reduced_motion, set_mood } from "./mascot";
import { phrase_book } from "./phrase_book";
import { render_proposal_card, type CardHooks } from "./proposal_card";
import type { ProposalCardData } from "./proposal_text";
import { small_talk } from "./small_talk";
import { map_error, page, service_host, type WalletEntry } from "./state";
import { ui } from "./ui_hooks";
import { count_local_answer, mark_input } from "./user_input";
import type { ViewContext } from "./view_context";

export { chat_placeholder };

export const TURNS_SENT = 12;
const TYPING_PAUSE_MS = 280;

interface Chip {
  label: string;
  run: () => void;
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function is_object(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === "object" && !Array.isArray(v);
}

function account_page(): string {
  try {
    return `${new URL(page.status.origin).host}/account`;
  } catch {
    return `${service_host()}/account`;
  }
}

function card_hooks(ctx: ViewContext): CardHooks {
  return {
    invoke: (cmd, args) => invoke(cmd, args),
    policy: () => page.status.lock.policy,
    bio: () => page.status.lock.bio,
    busy: (operation) => ctx.busy(operation),
    map_error: (error) => map_error(error),
    error_text: (error) => ctx.error_text(error),
    phrase: (kind, values) => phrase_book.say(kind, values),
    mood: (mood, ms) => set_mood(mood, ms),
  };
}

async function local_answer(answer: string | Promise<string>, chips: readonly Chip[] = [], line: string): Promise<void> {
  count_local_answer();
  const message = add_message("zimo", "");
  show_typing(message);
  follow_log();
  const text = await answer;
  ChatHistory.push({ role: "user", text: line }, { role: "assistant", text });
  await sleep(reduced_motion() ? 0 : TYPING_PAUSE_MS);
  await type_out(message, text);
  if (chips.length > 0) {
    const row = make_element("div", "chips");
    for (const chip of chips) {
      const b = button(chip.label);
      b.addEventListener("click", chip.run);
      row.append(b);
    }
    message.append(row);
    follow_log();
  }
}

export async function positions_summary(ctx: ViewContext): Promise<string> {
  try {
    return positions_answer(await invoke("positions", {}), account_page());
  } catch (error) {
    return `⚠️ ${await ctx.error_text(error)}`;
  }
}

function wallet_entry(intent: Intent): WalletEntry | null {
  if (intent.section === undefined) return null;
  return { section: intent.section === "deposit" ? "balances" : intent.section };
}

export async function handle_input(ctx: ViewContext, line: string): Promise<void> {
  add_message("user", line);
  mark_input();
  const intent = parse_intent(line);
  switch (intent.kind) {
    case "ai":
      ChatHistory.push({ role: "user", text: line });
      await ask_agent(ctx, add_message("zimo", ""));
      return;
    case "smalltalk":
      await local_answer(small_talk(intent.topic ?? "ack"), [], line);
      return;
    case "help":
      await local_answer(HELP_TEXT, [], line);
      return;
    case "positions":
      await local_answer(positions_summary(ctx), [{ label: "Open positions", run: () => ctx.show_view("positions") }], line);
      return;
    case "alerts":
      await local_answer(alerts_answer(alert_list), [{ label: "All alerts", run: () => ctx.show_view("alerts") }], line);
      return;
    case "wallet": {
      const done = local_answer(WALLET_ANSWER, [], line);
      void ui().show_wallet(wallet_entry(intent));
      await done;
      return;
    }
    case "lock": {
      const done = local_answer(LOCK_ANSWER, [], line);
      invoke_quietly("lock_now");
      await done;
      return;
    }
    case "pause":
    case "resume": {
      const on = intent.kind === "pause";
      const done = local_answer(on ? PAUSE_ANSWER : RESUME_ANSWER, [], line);
      invoke_quietly("set_pause", { on });
      await done;
      return;
    }
    case "scan":
      count_local_answer();
      ui().scan_token(intent.address ?? "", intent.chain ?? null, "typed", { said: true });
      return;
  }
}

// Asks the assistant with the history as it stands and fills `message` with the answer.
export async function ask_agent(ctx: ViewContext, message: HTMLElement): Promise<void> {
  show_typing(message);
  follow_log();
  set_mood("talk", 30_000);
  let reply: unknown;
  try {
    reply = await invoke("chat", { messages: ChatHistory.slice(-TURNS_SENT), focus: null });
  } catch (error) {
    await show_failure(ctx, message, error);
    scroll_log_to_bottom();
    return;
  }
  const r = is_object(reply) ? reply : {};
  const text = typeof r["text"] === "string" ? r["text"] : "";
  ChatHistory.push({ role: "assistant", text });
  await type_out(message, text === "" ? NO_REPLY : text);
  const proposals = Array.isArray(r["proposals"]) ? r["proposals"] : [];
  for (const p of proposals) {
    if (is_object(p)) message.append(render_proposal_card(p as ProposalCardData, card_hooks(ctx)));
  }
  const perps = r["perpProposals"];
  if (Array.isArray(perps) && perps.length > 0) message.append(make_element("div", "muted", PERPS_NOTE));
  follow_log();
  set_mood("happy", 1500);
  scroll_log_to_bottom();
}

async function show_failure(ctx: ViewContext, message: HTMLElement, error: unknown): Promise<void> {
  const code = map_error(error).code;
  const text = await ctx.error_text(error);
  message.className = "m zimo err";
  message.replaceChildren(make_element("span", undefined, `⚠️ ${text}`));
  if (code === "net" || code === "server" || code === "other") {
    const retry = button("Retry");
    retry.addEventListener("click", () => void ask_agent(ctx, message));
    message.append(make_element("div", "chips"));
    message.lastElementChild?.append(retry);
  }
  set_mood("sad", 2500);
}

export function send_to_agent(ctx: ViewContext, text: string): void {
  add_message("user", text);
  ChatHistory.push({ role: "user", text });
  void ask_agent(ctx, add_message("zimo", ""));
}

let attached = false;

// The form and the transcript's listeners, once for the page's life.
function attach(ctx: ViewContext): void {
  if (attached) return;
  attached = true;
  const form = by_id<HTMLFormElement>("form");
  const input = by_id<HTMLTextAreaElement>("msg");
  by_id("log").addEventListener("scroll", note_scroll);
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const line = input.value.trim();
    if (line === "") return;
    const typed = input.value;
    input.value = "";
    chat_log_state.follow = true;
    try {
      void handle_input(ctx, line).catch(() => undefined);
    } catch {
      // The line never left: it goes back where it was typed.
      input.value = typed;
    }
  });
  // Enter sends; Shift+Enter breaks the line.
  input.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.shiftKey || event.isComposing) return;
    event.preventDefault();
    if (typeof form.requestSubmit === "function") form.requestSubmit();
    else form.dispatchEvent(new Event("submit", { cancelable: true }));
  });
}

// Runs on every show of the chat view; the transcript stays as it was.
export function show_chat(ctx: ViewContext): void {
  attach(ctx);
  follow_log();
}
