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
  // Bumped by every stop, so an answer that comes back after the poll stopped (the app locked,
  // paused or unlinked meanwhile) offers nothing.
  generation: 0,
  asking: false,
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

// Pausing stops the poll, and so does every other reason the core would answer null anyway.
export function watch_clipboard(): void {
  stop_clipboard_poll();
  const { prefs, linked, paused } = page.status;
  if (!prefs.clipboard || !linked || paused || page_locked()) return;
  const generation = watch.generation;
  watch.timer = setInterval(() => void check_clipboard(generation), CLIPBOARD_POLL_MS);
}

async function check_clipboard(generation: number): Promise<void> {
  // A check that has not come back yet (a busy main thread) is not stacked upon.
  if (watch.asking) return;
  watch.asking = true;
  let hit: unknown = null;
  try {
    hit = await invoke("clipboard_check");
  } catch {
    hit = null;
  }
  if (generation !== watch.generation) return;
  watch.asking = false;
  if (!is_plain_object(hit) || typeof hit["address"] !== "string" || hit["address"] === "") return;
  offer_scan(hit["address"]);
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
