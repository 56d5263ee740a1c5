// Mouse and keyboard: clicks, double clicks and drags on the mascot, the page's keys, closing
// the panel on blur, and the activity ping that keeps the idle lock away while the user works.

import { hide_bubble } from "./bubble";
import { invoke_quietly, listen, start_dragging } from "./bridge";
import { close_panel, open_panel, show_view, TABS, toggle_panel } from "./panel";
import { page, page_locked } from "./state";
import { panel_open } from "./visibility";

export const CLICK_MS = 230;
export const DRAG_PX = 4;
const DRAG_CLEAR_MS = 400;
const BLUR_CLOSE_MS = 180;
export const ACTIVITY_MS = 10_000;

let press: { x: number; y: number } | null = null;
let click_timer: ReturnType<typeof setTimeout> | null = null;

export function activity_ping(now: number = Date.now()): void {
  if (page_locked() || now - page.last_activity_ping < ACTIVITY_MS) return;
  page.last_activity_ping = now;
  invoke_quietly("activity");
}

function begin_drag(): void {
  page.dragging = true;
  start_dragging();
}

// A press counts as a click until it moves more than 4 px; then it is a drag and never a click.
function attach_mascot(canvas: HTMLElement): void {
  canvas.addEventListener("mousedown", (e) => {
    if (e.button === 0) press = { x: e.screenX, y: e.screenY };
  });
  document.addEventListener("mousemove", (e) => {
    if (!press) return;
    if (Math.hypot(e.screenX - press.x, e.screenY - press.y) <= DRAG_PX) return;
    press = null;
    hide_bubble(false);
    begin_drag();
  });
  canvas.addEventListener("mouseup", (e) => {
    if (e.button !== 0 || !press) return;
    press = null;
    if (click_timer !== null) {
      clearTimeout(click_timer);
      click_timer = null;
      void open_panel("chat");
      return;
    }
    click_timer = setTimeout(() => {
      click_timer = null;
      void toggle_panel();
    }, CLICK_MS);
  });
  canvas.addEventListener("contextmenu", (e) => {
    e.preventDefault();
    invoke_quietly("quick_menu");
  });
  canvas.addEventListener("keydown", (e) => {
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault();
    void toggle_panel();
  });
}

function move_in_tabs(e: KeyboardEvent): void {
  const buttons = TABS.map((t) => document.querySelector<HTMLElement>(`#tabs [data-tab="${t}"]`));
  const selected = buttons.findIndex((b) => b?.classList.contains("on"));
  const step = e.key === "ArrowRight" ? 1 : -1;
  const next = (selected + step + TABS.length) % TABS.length;
  const tab = TABS[next];
  if (!tab) return;
  e.preventDefault();
  show_view(tab);
  buttons[next]?.focus();
}

function on_key(e: KeyboardEvent): void {
  if (e.key === "Escape") {
    if (panel_open()) void close_panel();
    else hide_bubble(true);
    return;
  }
  if ((e.metaKey || e.ctrlKey) && (e.key === "l" || e.key === "L")) {
    e.preventDefault();
    invoke_quietly("lock_now");
    return;
  }
  if ((e.key === "ArrowRight" || e.key === "ArrowLeft") && e.target instanceof Element) {
    if (e.target.closest("#tabs")) move_in_tabs(e);
  }
}

function on_window_focus(focused: unknown): void {
  if (focused !== false) return;
  // Focus lost while busy went to our own prompt or dialog. Answered within the wait, the busy
  // count is back to 0 by the time it ends, and the panel must not close under the user's
  // answer: the window does not always get the focus back from a closed dialog.
  const to_our_dialog = page.busy > 0;
  setTimeout(() => {
    if (to_our_dialog) return;
    if (!document.hasFocus() && page.busy === 0 && !page.dragging && panel_open()) void close_panel();
  }, BLUR_CLOSE_MS);
}

export function attach_input(): void {
  const canvas = document.getElementById("zimo");
  if (canvas) attach_mascot(canvas);
  document.getElementById("grip")?.addEventListener("mousedown", (e) => {
    if (e.button === 0) begin_drag();
  });
  document.addEventListener("mouseup", () => {
    // The canvas has seen this release first; a press released anywhere else is over too, or a
    // later move with no button held would start a window drag.
    press = null;
    if (page.dragging) setTimeout(() => (page.dragging = false), DRAG_CLEAR_MS);
  });
  document.addEventListener("contextmenu", (e) => {
    const t = e.target;
    if (!(t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement)) e.preventDefault();
  });
  // A form never navigates: the policy forbids any form action, and every form is handled here.
  document.addEventListener("submit", (e) => e.preventDefault(), true);
  document.addEventListener("keydown", on_key);
  document.addEventListener("pointerdown", () => activity_ping(), true);
  document.addEventListener("keydown", () => activity_ping(), true);
  document.getElementById("tabs")?.addEventListener("click", (e) => {
    const tab = e.target instanceof Element ? e.target.closest<HTMLElement>("[data-tab]") : null;
    const name = tab?.dataset["tab"];
    if (name) show_view(name);
  });
  document.getElementById("close")?.addEventListener("click", () => void close_panel());
  document.getElementById("lockbtn")?.addEventListener("click", () => invoke_quietly("lock_now"));
  listen("window:focus", on_window_focus);
}
