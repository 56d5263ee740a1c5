// The chat transcript (#log) and the conversation history: the blocks of the user's and the
// mascot's messages, the typing indicator, the typed reveal of a reply, and the follow flag that
// keeps the newest line in view unless the user has scrolled up to read.

import { make_element } from "./dom";
import { MARKDOWN_LIMIT, render_markdown } from "./markdown";
import { reduced_motion, set_mood } from "./mascot";
import { clean_text } from "./text";
import { typing_schedule, visible_count, without_unpaired_markers } from "./typing";

export interface ChatTurn {
  role: "user" | "assistant";
  text: string;
}

export const USER_LIMIT = 2000;
const FOLLOW_PX = 40;
const TICK_MS = 30;
const TALK_MAX_MS = 4000;

// Every turn of this page's life, never trimmed and never stored; only the last 12 are sent.
export const ChatHistory: ChatTurn[] = [];
export const chat_log_state = { follow: true };

function log(): HTMLElement | null {
  return typeof document === "undefined" ? null : document.getElementById("log");
}

function to_bottom(el: HTMLElement): void {
  el.scrollTop = el.scrollHeight;
}

// Reads the follow flag from where the user has scrolled; the transcript's scroll listener.
export function note_scroll(): void {
  const el = log();
  if (el) chat_log_state.follow = el.scrollHeight - el.scrollTop - el.clientHeight < FOLLOW_PX;
}

export function follow_log(): void {
  const el = log();
  if (el && chat_log_state.follow) to_bottom(el);
}

export function scroll_log_to_bottom(): void {
  const el = log();
  if (el) to_bottom(el);
}

export function chat_placeholder(): void {
  const el = log();
  if (!el || el.children.length > 0) return;
  const state = make_element("div", "state");
  state.setAttribute("data-empty", "");
  state.append(
    make_element("span", "emoji", "🍌"),
    make_element(
      "span",
      undefined,
      "Ask about a token, your positions, or say “buy 0.05 HYPE of $ZIMO”. Trades always wait for your confirm.",
    ),
  );
  el.append(state);
}

export function add_message(who: "user" | "zimo", text: string): HTMLElement {
  const el = log();
  const message = make_element("div", `m ${who}`);
  if (who === "user") message.textContent = clean_text(text, USER_LIMIT);
  else message.replaceChildren(render_markdown(text));
  if (el) {
    el.querySelector("[data-empty]")?.remove();
    el.append(message);
    to_bottom(el);
  }
  return message;
}

export function show_typing(message: HTMLElement): void {
  message.className = "m zimo";
  message.removeAttribute("title");
  const typing = make_element("span", "typing");
  typing.setAttribute("role", "status");
  typing.setAttribute("aria-label", "Zimo is typing");
  typing.append(make_element("span", "muted", "Zimo is typing"));
  for (let i = 0; i < 3; i++) typing.append(make_element("span", "dot"));
  message.replaceChildren(typing);
}

// Reveals a mascot text on its schedule; a key press anywhere or a click on the message shows
// it whole at once.
export function type_out(message: HTMLElement, text: string): Promise<void> {
  // What the renderer would show of it, so the reveal ends exactly on the final text.
  const full = clean_text(text, MARKDOWN_LIMIT);
  if (reduced_motion() || full === "") {
    message.replaceChildren(render_markdown(full));
    follow_log();
    return Promise.resolve();
  }
  const chars = Array.from(full);
  const schedule = typing_schedule(full);
  const last = schedule[schedule.length - 1] ?? 0;
  const start = Date.now();
  set_mood("talk", Math.min(TALK_MAX_MS, last + 300));
  message.classList.add("typing-out");
  message.title = "Click to show it all";

  return new Promise((resolve) => {
    let shown = -1;
    let timer: ReturnType<typeof setInterval> | null = null;
    const finish = (): void => {
      if (timer !== null) clearInterval(timer);
      timer = null;
      document.removeEventListener("keydown", finish, true);
      message.removeEventListener("click", finish);
      message.classList.remove("typing-out");
      message.removeAttribute("title");
      message.replaceChildren(render_markdown(full));
      follow_log();
      resolve();
    };
    const tick = (): void => {
      const count = visible_count(schedule, Date.now() - start);
      if (count >= chars.length) {
        finish();
        return;
      }
      if (count === shown) return;
      shown = count;
      message.replaceChildren(render_markdown(without_unpaired_markers(chars.slice(0, count).join(""))));
      message.append(make_element("span", "caret", "▍"));
      follow_log();
    };
    document.addEventListener("keydown", finish, true);
    message.addEventListener("click", finish);
    timer = setInterval(tick, TICK_MS);
    tick();
  });
}
