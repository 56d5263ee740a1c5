// How the mascot speaks: the speech bubble beside it while the panel is closed, the one-line toast
// under the tab bar while the panel is open, and the alerts waiting for the bubble.

import { by_id, make_element, set_text } from "./dom";
import { set_mood } from "./mascot";
import { relayout } from "./placement";
import type { Level } from "./state";
import { clean_text } from "./text";
import { ui } from "./ui_hooks";
import { bubble_showing, panel_open } from "./visibility";

export type BubbleAction = readonly [label: string, handler: () => void];

export interface BubbleOptions {
  level?: Level;
  ms?: number;
  alert?: boolean;
  actions?: readonly BubbleAction[];
  meta?: HTMLElement | null;
}

export interface BubbleRequest extends BubbleOptions {
  text: string;
}

export const BUBBLE_MS = 6000;
export const LEAVE_MS = 3000;
export const NEXT_MS = 350;
export const QUEUE_MAX = 10;
export const TOAST_MS = 5000;
export const TOAST_LIMIT = 300;
const TALK_MS = 1600;
const BUBBLE_CLASSES: readonly string[] = ["good", "bad", "warn"];

const bubble = {
  current: null as BubbleRequest | null,
  timer: null as ReturnType<typeof setTimeout> | null,
  more: null as HTMLElement | null,
  // The element whose pointer and click handlers are attached.
  wired: null as HTMLElement | null,
};

// Alerts that came while a bubble was showing, oldest first.
export const BubbleQueue: BubbleRequest[] = [];

let toast_timer: ReturnType<typeof setTimeout> | null = null;

function element(id: string): HTMLElement | null {
  return typeof document === "undefined" ? null : document.getElementById(id);
}

// Tests start each case afresh.
export function reset_bubble(): void {
  clear_timer();
  if (toast_timer !== null) clearTimeout(toast_timer);
  toast_timer = null;
  bubble.current = null;
  bubble.more = null;
  bubble.wired = null;
  BubbleQueue.length = 0;
}

export function say(text: string, options: BubbleOptions = {}): void {
  if (panel_open()) {
    show_toast(text, options.level);
    return;
  }
  if (options.alert === true && bubble.current !== null && bubble_showing()) {
    BubbleQueue.push({ ...options, text });
    while (BubbleQueue.length > QUEUE_MAX) BubbleQueue.shift();
    if (render_more()) void relayout();
    return;
  }
  show_bubble({ ...options, text });
}

export function show_bubble(request: BubbleRequest): void {
  const el = by_id("bubble");
  wire(el);
  bubble.current = request;

  const parts: HTMLElement[] = [make_element("div", "text", request.text)];
  if (request.meta) parts.push(request.meta);
  if (request.actions && request.actions.length > 0) {
    const row = make_element("div", "actions");
    for (const [label, handler] of request.actions) {
      const button = make_element("button", undefined, label);
      button.type = "button";
      button.addEventListener("click", (e) => {
        e.stopPropagation();
        hide_bubble(false);
        handler();
      });
      row.append(button);
    }
    parts.push(row);
  }
  const more = make_element("div", "more");
  more.hidden = true;
  parts.push(more);
  bubble.more = more;
  el.replaceChildren(...parts);
  render_more();

  const classes: string[] = [];
  if (request.level !== undefined && BUBBLE_CLASSES.includes(request.level)) classes.push(request.level);
  if (request.alert === true) classes.push("clickable");
  el.className = classes.join(" ");
  el.title = request.alert === true ? "Click to see all alerts" : "";
  el.hidden = false;
  void relayout();
  set_mood("talk", TALK_MS);
  arm(request.ms ?? BUBBLE_MS);
}

export function hide_bubble(clear = false): void {
  const el = element("bubble");
  const was_visible = el !== null && !el.hidden;
  if (el) el.hidden = true;
  bubble.current = null;
  clear_timer();
  if (clear) BubbleQueue.length = 0;
  if (was_visible) void relayout();
  if (BubbleQueue.length > 0 && !panel_open()) {
    setTimeout(() => {
      if (bubble_showing() || panel_open()) return;
      const next = BubbleQueue.shift();
      if (next) show_bubble(next);
    }, NEXT_MS);
  }
}

export function show_toast(text: string, level?: Level): void {
  const el = element("toast");
  if (!el) return;
  el.textContent = clean_text(text, TOAST_LIMIT);
  el.className = level ?? "";
  el.hidden = false;
  if (toast_timer !== null) clearTimeout(toast_timer);
  toast_timer = setTimeout(() => {
    toast_timer = null;
    el.hidden = true;
  }, TOAST_MS);
}

function clear_timer(): void {
  if (bubble.timer !== null) clearTimeout(bubble.timer);
  bubble.timer = null;
}

function arm(ms: number): void {
  clear_timer();
  if (ms === 0) return;
  bubble.timer = setTimeout(() => {
    bubble.timer = null;
    hide_bubble(false);
  }, ms);
}

// Sets the "+N more" line from the queue; true when it changed.
function render_more(): boolean {
  const more = bubble.more;
  if (!more) return false;
  const n = BubbleQueue.length;
  const text = n > 0 ? `+${n} more — click to see all` : "";
  if (more.textContent === text && more.hidden === (n === 0)) return false;
  set_text(more, text);
  more.hidden = n === 0;
  return bubble_showing();
}

function on_button(target: EventTarget | null): boolean {
  const el = target as Element | null;
  return typeof el?.closest === "function" && el.closest("button") !== null;
}

function wire(el: HTMLElement): void {
  if (bubble.wired === el) return;
  bubble.wired = el;
  el.addEventListener("click", (e) => {
    if (on_button(e.target) || bubble.current?.alert !== true) return;
    hide_bubble(true);
    void ui().open_panel("alerts");
  });
  el.addEventListener("mouseenter", () => clear_timer());
  el.addEventListener("mouseleave", () => {
    if (bubble.current !== null && bubble.current.ms !== 0) arm(LEAVE_MS);
  });
}
