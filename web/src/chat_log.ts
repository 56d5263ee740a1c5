// The chat transcript (#log) and the conversation history, at their plainest: the blocks of
// the user's and the mascot's messages, the typing indicator, and the follow flag that keeps
// the newest line in view. Mascot texts show with their bold and code marks taken out.

import { make_element } from "./dom";
import { plain_marks } from "./market_text";
import { clean_text } from "./text";

export interface ChatTurn {
  role: "user" | "assistant";
  text: string;
}

const USER_LIMIT = 2000;
const MASCOT_LIMIT = 4000;
const FOLLOW_PX = 40;

export const ChatHistory: ChatTurn[] = [];
export const chat_log_state = { follow: true, last_input_at: 0 };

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

function fill(message: HTMLElement, who: "user" | "zimo", text: string): void {
  message.textContent = who === "user" ? clean_text(text, USER_LIMIT) : clean_text(plain_marks(text), MASCOT_LIMIT);
}

export function add_message(who: "user" | "zimo", text: string): HTMLElement {
  const el = log();
  const message = make_element("div", `m ${who}`);
  fill(message, who, text);
  if (el) {
    el.querySelector("[data-empty]")?.remove();
    el.append(message);
    to_bottom(el);
  }
  return message;
}

export function show_typing(message: HTMLElement): void {
  message.className = "m zimo";
  const typing = make_element("span", "typing");
  typing.setAttribute("aria-label", "Zimo is typing");
  typing.append(make_element("span", "muted", "Zimo is typing"));
  for (let i = 0; i < 3; i++) typing.append(make_element("span", "dot"));
  message.replaceChildren(typing);
}

export function type_out(message: HTMLElement, text: string): Promise<void> {
  fill(message, "zimo", text);
  follow_log();
  return Promise.resolve();
}
