// The panel and its eight views: which view may show, opening and closing, the tab bar and where
// the keyboard focus goes. The panel is the only module that knows every view.
//
// How a view plugs in: its module exports `render_<name>(ctx: ViewContext)` and builds the view
// inside `ctx.root` on every show; it asks for other views with `ctx.show_view`, shows failures
// with `ctx.error_text` and wraps prompts in `ctx.busy`. Add its name to `ViewName` (state.ts) and
// `VIEWS` (visibility.ts), its element to index.html, and one row to `RENDERERS` below. A view never
// imports the panel or another view; a module below the panel that must reach one (a bubble chip,
// the alert store, a timer) goes through `ui()` from ui_hooks.ts, which start.ts fills in.

import { mark_alerts_read } from "./alerts";
import { render_alerts } from "./alerts_view";
import { hide_bubble, say } from "./bubble";
import { set_focus } from "./bridge";
import { show_chat } from "./chat";
import { render_connect } from "./connect_view";
import { by_id } from "./dom";
import { render_lock } from "./lock_view";
import { set_mood } from "./mascot";
import { relayout } from "./placement";
import { render_positions } from "./positions_view";
import { render_settings } from "./settings";
import { render_setup } from "./setup_view";
import type { Mood } from "./sprite";
import {
  map_error,
  page,
  page_locked,
  refresh_status,
  while_busy,
  type LastTab,
  type Level,
  type LockStatus,
  type ViewName,
  type WalletEntry,
} from "./state";
import type { ViewContext } from "./view_context";
import { panel_open, showing_view, VIEWS, view_visible } from "./visibility";
import { close_wallet, open_wallet_view, type WalletHooks } from "./wallet";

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

export function wallet_hooks(): WalletHooks {
  return {
    busy: while_busy,
    say: (text: string, level: Level) => say(text, { level, ms: 5000 }),
    react: (mood: Mood) => set_mood(mood, 2500),
    bio: () => page.status.lock.bio && page.status.lock.policy.touchId,
  };
}

function open_wallet(ctx: ViewContext): void {
  const entry = page.pending_wallet_entry;
  page.pending_wallet_entry = null;
  open_wallet_view(ctx.root, wallet_hooks(), entry);
}

// Each view is built anew on every show, except the chat, whose transcript stays.
const RENDERERS: Readonly<Record<ViewName, (ctx: ViewContext) => void>> = {
  lock: render_lock,
  setup: render_setup,
  connect: render_connect,
  chat: show_chat,
  alerts: render_alerts,
  positions: render_positions,
  wallet: open_wallet,
  settings: render_settings,
};

// The text of a failure for a view; the codes that mean the lock state moved also bring the
// page's copy up to date and turn an open panel to where the routing now leads.
export async function error_text(error: unknown): Promise<string> {
  const e = map_error(error);
  if (e.code === "locked" || e.code === "setup" || e.code === "wiped") {
    try {
      await refresh_status();
    } catch {
      // The copy stays as it was; the text still explains the failure.
    }
    if (panel_open()) show_view("lock");
  }
  return e.text;
}

export function view_context(view: ViewName): ViewContext {
  return { root: by_id(view), show_view, error_text, busy: while_busy };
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
  if (target === "alerts") mark_alerts_read();
  RENDERERS[target](view_context(target));
  focus_view();
}

// Builds the showing view again for news it shows, leaving the focus where the user has it.
export function refresh_view(view: ViewName): void {
  if (showing_view() === view) RENDERERS[view](view_context(view));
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
