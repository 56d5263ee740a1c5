// The clipboard watch: while the user wants it, the page asks the core every 1.5 s whether a
// newly copied token address is on the clipboard, and offers to scan it.

import { invoke } from "./bridge";
import { say } from "./bubble";
import { page, page_locked } from "./state";
import { is_plain_object } from "./storage";
import { short_address } from "./text";
import { ui } from "./ui_hooks";

export const CLIPBOARD_POLL_MS = 1500;
export const OFFER_MS = 12_000;

const watch = {
  timer: null as ReturnType<typeof setInterval> | null,
  // Bumped by every stop, so an answer that comes back after the poll stopped or restarted (the
  // app locked, paused or unlinked meanwhile, or a switch changed) is known to be late.
  generation: 0,
  asking: false,
  // The address of a late answer. The core reports each address once and has already noted this
  // one as reported, so it would never come again: the next check of a running watch offers it.
  owed: null as string | null,
};

export function stop_clipboard_poll(): void {
  if (watch.timer !== null) clearInterval(watch.timer);
  watch.timer = null;
  watch.generation += 1;
  watch.asking = false;
}

export function clipboard_poll_running(): boolean {
  return watch.timer !== null;
}

// Whether the poll may run: in every other case the core answers null anyway.
function watch_allowed(): boolean {
  const { prefs, linked, paused } = page.status;
  return prefs.clipboard && linked && !paused && !page_locked();
}

// (Re)starts the poll, or only stops it while watching is not allowed (paused among others).
export function watch_clipboard(): void {
  stop_clipboard_poll();
  // Switching watching off makes the core forget its last address too: that one is reported
  // again once watching is back on, and an owed one would be offered twice.
  if (!page.status.prefs.clipboard) watch.owed = null;
  if (!watch_allowed()) return;
  const generation = watch.generation;
  watch.timer = setInterval(() => void check_clipboard(generation), CLIPBOARD_POLL_MS);
}

async function ask_core(): Promise<string | null> {
  try {
    const hit = await invoke("clipboard_check");
    return is_plain_object(hit) && typeof hit["address"] === "string" && hit["address"] !== "" ? hit["address"] : null;
  } catch {
    return null;
  }
}

async function check_clipboard(generation: number): Promise<void> {
  // A check that has not come back yet (a busy main thread) is not stacked upon.
  if (watch.asking) return;
  watch.asking = true;
  const address = await ask_core();
  const late = generation !== watch.generation;
  if (!late) watch.asking = false;
  if (late || !watch_allowed()) {
    if (address !== null && page.status.prefs.clipboard) watch.owed = address;
    return;
  }
  // Only the newest address is offered: a fresh one replaces the owed one, which is due when
  // nothing new was copied.
  const due = address ?? watch.owed;
  watch.owed = null;
  if (due !== null) offer_scan(due);
}

export function offer_scan(address: string): void {
  say(`You copied a contract address (${short_address(address)}). Scan it?`, {
    ms: OFFER_MS,
    actions: [
      ["Scan", () => ui().scan_token(address, null, "clipboard")],
      ["Ignore", () => undefined],
    ],
  });
}
