// The panel and its eight views: which view may show, opening and closing, the tab bar, the
// badge and where the keyboard focus goes.

import { render_alerts, render_positions } from "./alerts";
import { hide_bubble, say } from "./bubble";
import { set_focus } from "./bridge";
import { by_id, set_text } from "./dom";
import { render_connect, render_lock, render_setup } from "./login";
import { set_mood } from "./mascot";
import { relayout } from "./placement";
import { render_settings } from "./settings";
import type { Mood } from "./sprite";
import { page, page_locked, type LastTab, type Level, type LockStatus, type ViewName, type WalletEntry } from "./state";
import { close_wallet, open_wallet_view, type WalletHooks } from "./wallet";

export const VIEWS: readonly ViewName[] = [
  "lock",
  "setup",
  "connect",
  "chat",
  "alerts",
  "positions",
  "wallet",
  "settings",
];

// The tab bar's five buttons in order.
export const TABS: readonly ViewName[] = ["chat", "alerts", "positions", "wallet", "settings"];

const LOCKED_OPEN: readonly ViewName[] = ["chat", "positions", "alerts"];
const LINKED_OPEN: readonly ViewName[] = ["chat", "alerts", "positions", "settings", "connect", "wallet"];
const LAST_TABS: readonly ViewName[] = ["chat", "alerts", "positions", "settings"];
const FOCUS_ORDER: readonly ViewName[] = [
  "chat",
  "lock",
  "setup",
  "connect",
  "settings",
  "wallet",
  "alerts",
  "positions",
];

export function route_view(asked: string, linked: boolean, lock: LockStatus): ViewName {
  if (lock.setup) return "setup";
  if (lock.locked) {
    const open = LOCKED_OPEN.includes(asked as ViewName) && !lock.policy.gateViews && lock.live;
    return open ? (asked as ViewName) : "lock";
  }
  if (linked) return LINKED_OPEN.includes(asked as ViewName) ? (asked as ViewName) : "chat";
  return asked === "settings" ? "settings" : "connect";
}

export function default_view(): ViewName {
  if (page_locked()) return "lock";
  return page.status.linked ? page.last_tab : "connect";
}

function element(id: string): HTMLElement | null {
  return typeof document === "undefined" ? null : document.getElementById(id);
}

export function panel_open(): boolean {
  const panel = element("panel");
  return panel !== null && !panel.hidden;
}

export function showing_view(): ViewName | null {
  if (!panel_open()) return null;
  return VIEWS.find((v) => element(v)?.hidden === false) ?? null;
}

function view_visible(v: ViewName): boolean {
  return element(v)?.hidden === false;
}

export function update_badge(): void {
  const badge = by_id("abadge");
  set_text(badge, String(Math.min(page.unread_count, 99)));
  badge.hidden = page.unread_count <= 0;
}

export function wallet_hooks(): WalletHooks {
  return {
    async busy<T>(operation: Promise<T>): Promise<T> {
      page.busy += 1;
      try {
        return await operation;
      } finally {
        page.busy -= 1;
      }
    },
    say: (text: string, level: Level) => say(text, { level, ms: 5000 }),
    react: (mood: Mood) => set_mood(mood, 2500),
    bio: () => page.status.lock.bio && page.status.lock.policy.touchId,
  };
}

export function show_view(asked: string): void {
  const target = route_view(asked, page.status.linked, page.status.lock);
  if (target !== "wallet" && view_visible("wallet")) close_wallet();
  if (LAST_TABS.includes(target)) page.last_tab = target as LastTab;
  for (const v of VIEWS) by_id(v).hidden = v !== target;
  for (const tab of document.querySelectorAll<HTMLElement>("#tabs [data-tab]")) {
    const on = tab.dataset["tab"] === target;
    tab.classList.toggle("on", on);
    tab.setAttribute("aria-selected", on ? "true" : "false");
    tab.tabIndex = on ? 0 : -1;
  }
  by_id("lockbtn").hidden = page_locked();
  switch (target) {
    case "lock":
      render_lock();
      break;
    case "setup":
      render_setup();
      break;
    case "connect":
      render_connect();
      break;
    case "positions":
      render_positions();
      break;
    case "alerts":
      page.unread_count = 0;
      update_badge();
      render_alerts();
      break;
    case "settings":
      render_settings();
      break;
    case "wallet": {
      const entry = page.pending_wallet_entry;
      page.pending_wallet_entry = null;
      open_wallet_view(by_id("wallet"), wallet_hooks(), entry);
      break;
    }
    case "chat":
      break;
  }
  focus_view();
}

export function focus_view(): void {
  if (!panel_open()) return;
  const view = FOCUS_ORDER.find(view_visible);
  if (!view) return;
  if (view === "chat") {
    by_id("msg").focus();
    return;
  }
  const root = by_id(view);
  const target =
    root.querySelector<HTMLElement>("input") ??
    root.querySelector<HTMLElement>("button.primary") ??
    root.querySelector<HTMLElement>("button");
  target?.focus();
}

export async function open_panel(view?: string): Promise<void> {
  const was_open = panel_open();
  hide_bubble(true);
  by_id("panel").hidden = false;
  show_view(view ?? default_view());
  await relayout(!was_open);
  set_focus();
  focus_view();
}

export async function close_panel(): Promise<void> {
  if (!panel_open()) return;
  if (view_visible("wallet")) close_wallet();
  by_id("panel").hidden = true;
  by_id("toast").hidden = true;
  await relayout(true);
}

export function toggle_panel(): Promise<void> {
  return panel_open() ? close_panel() : open_panel();
}

export function show_wallet(entry: WalletEntry | null = null): Promise<void> {
  page.pending_wallet_entry = entry;
  if (showing_view() === "wallet") close_wallet();
  return open_panel("wallet");
}
