// The few ways the modules low in the page (the bubble's chips, the alert store, the companion
// timers) reach the panel and the views above them. They call these instead of importing those
// modules, which import them in turn; start-up fills the hooks in once, before anything can speak.

import type { ViewName, WalletEntry } from "./state";

export type ScanVia = "typed" | "clipboard" | "alert" | "menu";

// `said`: the user's line that asked for the scan already stands in the chat.
export interface ScanOptions {
  said?: boolean;
}

export interface UiHooks {
  open_panel(view?: string): Promise<void>;
  // Builds a view again when it is the one showing, without moving the focus.
  refresh_view(view: ViewName): void;
  show_wallet(entry: WalletEntry | null): Promise<void>;
  send_to_agent(text: string): void;
  scan_token(address: string, chain: string | null, via: ScanVia, options?: ScanOptions): void;
}

let hooks: UiHooks | null = null;

export function set_ui_hooks(h: UiHooks): void {
  hooks = h;
}

export function ui(): UiHooks {
  if (hooks === null) throw new Error("the page's hooks are not wired yet");
  return hooks;
}
