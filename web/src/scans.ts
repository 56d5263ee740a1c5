// Token scans: from a typed address, the clipboard offer, the quick menu or an alert's chip. Until
// they are built nothing is scanned. A scan writes into the chat, so it runs with the chat view's
// context whoever asked for it.

import type { ScanVia } from "./ui_hooks";
import type { ViewContext } from "./view_context";

export function scan_token(_ctx: ViewContext, _address: string, _chain: string | null, _via: ScanVia = "typed"): void {}

// Puts the scans that arrived before the page listened into the chat.
export function replay_scans(_ctx: ViewContext): void {}
