// The page's start-up: read the core's state, place the window, listen to the core, then tell
// the core the page is ready and say hello.

import { clear_alerts, on_alert } from "./alerts";
import { render_conn } from "./alerts_view";
import { hide_bubble, say } from "./bubble";
import { invoke_quietly, listen } from "./bridge";
import { chat_placeholder, send_to_agent } from "./chat";
import { companion_sync, companion_timers, greet } from "./companion";
import { forget_link, hint_callout, link_state } from "./connect_view";
import { by_id } from "./dom";
import { current_outfit, mascot_tick, set_mood } from "./mascot";
import { open_panel, refresh_view, show_view, show_wallet, view_context } from "./panel";
import { dom_placement, init_placement, on_window_moved, relayout } from "./placement";
import { note_scroll } from "./chat_log";
import { scan_host } from "./scan_host";
import { install_scans, replay_scans, scan_token, start_watch_timer } from "./scans";
import { stop_clipboard_poll, watch_clipboard } from "./settings";
import { page, page_locked, refresh_status, type ConnState } from "./state";
import { set_ui_hooks, ui } from "./ui_hooks";
import { panel_open, showing_view } from "./visibility";
import { on_wallet_locked } from "./wallet";

const MOVE_DEBOUNCE_MS = 220;

function on_linked(payload: unknown): Promise<void> {
  // No clipboard offer while the state is read again: it may no longer be allowed.
  stop_clipboard_poll();
  return refresh_status()
    .catch(() => undefined)
    .then(() => {
      forget_link();
      const p = (payload ?? {}) as { linked?: unknown; why?: unknown };
      if (p.linked === true) {
        say("We're connected! 🍌 I'll ping you about fills, take-profits and stop-losses.", {
          level: "good",
        });
        set_mood("hype", 4000);
        if (panel_open()) show_view("chat");
      } else {
        const why = typeof p.why === "string" && p.why !== "" ? p.why : "";
        say(why ? `Disconnected: ${why}` : "Disconnected.", { level: "warn", ms: 10_000 });
        if (panel_open()) show_view("connect");
      }
      watch_clipboard();
      companion_sync();
    });
}

function on_link_hint(payload: unknown): void {
  if (typeof payload !== "string") return;
  const callout = hint_callout(payload, link_state.pending?.userCode);
  if (!callout || payload === link_state.last_hint) return;
  link_state.last_hint = payload;
  if (showing_view() === "connect") {
    refresh_view("connect");
    return;
  }
  say(`${callout.title} — click me for the details.`, {
    level: "warn",
    ms: 12_000,
    actions: [["Show me", () => void open_panel("connect")]],
  });
  set_mood("sad", 2000);
}

function on_conn(payload: unknown): void {
  const p = (payload ?? {}) as { ok?: unknown; retryS?: unknown };
  const conn: ConnState = { ok: p.ok === true };
  if (typeof p.retryS === "number") conn.retryS = p.retryS;
  page.conn = conn;
  if (showing_view() === "alerts") render_conn(view_context("alerts"));
}

async function on_lock(payload: unknown): Promise<void> {
  const was_locked = page_locked();
  // A locked core answers every clipboard check with null, which would make an owed address due.
  stop_clipboard_poll();
  try {
    await refresh_status();
  } catch {
    // The copy stays; the next event or error reads it again.
  }
  const locked = page_locked();
  if (locked && !was_locked) {
    if (page.status.lock.policy.hideDetails) {
      clear_alerts();
      hide_bubble(true);
    }
    set_mood("idle", 0);
    if (panel_open()) show_view("lock");
    const why = (payload as { why?: unknown } | null)?.why;
    if (typeof why === "string" && why !== "locked") say(`🔒 Locked — ${why}.`, { ms: 4000 });
  } else if (!locked && showing_view() === "lock") {
    show_view(page.last_tab);
  }
  by_id("lockbtn").hidden = locked;
  stop_clipboard_poll();
  watch_clipboard();
  companion_sync();
}

function on_paused(payload: unknown): void {
  page.status.paused = payload === true;
  if (page.status.paused) {
    hide_bubble(true);
    stop_clipboard_poll();
  } else {
    watch_clipboard();
  }
  companion_sync();
}

function first_words(): void {
  const { linked, lock } = page.status;
  if (lock.setup) {
    const text = linked
      ? "Hi again! I need a PIN now — click me to set one. 🔒"
      : "Hi, I'm Zimo! Click me to set a PIN and connect your quillmar account.";
    say(text, { ms: 9000 });
  } else if (lock.locked) {
    say("Zzz… I'm locked. Click me to unlock. 🔒", { ms: 7000 });
  } else if (linked) {
    greet(ui());
  } else {
    say("Hi, I'm Zimo! Click me to connect your quillmar account.", { ms: 7000 });
  }
}

// Scans and questions for the agent land in the chat, whoever asked.
function chat_context() {
  return view_context("chat");
}

// Fills in the hooks that the modules below the panel reach it by. start_ui does this first; a
// test that drives those modules without the whole start-up does it itself.
export function wire_ui(): void {
  install_scans(scan_host(chat_context));
  set_ui_hooks({
    open_panel,
    refresh_view,
    show_wallet,
    send_to_agent: (text) => send_to_agent(chat_context(), text),
    scan_token: (address, chain, via, options) => void scan_token(address, chain, via, options),
  });
}

export async function start_ui(): Promise<void> {
  wire_ui();
  by_id("log").addEventListener("scroll", note_scroll);
  start_watch_timer();
  await refresh_status();
  await init_placement(dom_placement(by_id("zimoWrap"), by_id("bubble"), by_id("panel")), current_outfit());
  listen("alert", on_alert);
  listen("scan", (address) => {
    if (!page_locked() && typeof address === "string") void scan_token(address, null, "menu");
  });
  replay_scans();
  listen("linked", (p) => void on_linked(p));
  listen("link_hint", on_link_hint);
  listen("conn", on_conn);
  listen("open", (view) => void open_panel(typeof view === "string" ? view : undefined));
  listen("lock", (p) => void on_lock(p));
  listen("wallet_locked", on_wallet_locked);
  listen("paused", on_paused);
  let move_timer: ReturnType<typeof setTimeout> | null = null;
  listen("window:moved", () => {
    if (move_timer !== null) clearTimeout(move_timer);
    move_timer = setTimeout(() => void on_window_moved(), MOVE_DEBOUNCE_MS);
  });
  listen("window:scale", () => void relayout());
  window.addEventListener("resize", () => void relayout());
  watch_clipboard();
  chat_placeholder();
  mascot_tick();
  await relayout();
  invoke_quietly("ready");
  first_words();
  companion_timers(ui());
}
