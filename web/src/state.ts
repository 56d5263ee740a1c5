// The page's copy of the core's state, the page-wide flags, and how the page reads the core's
// error strings.

import { invoke } from "./bridge";
import { is_plain_object } from "./storage";

export type Level = "good" | "bad" | "warn" | "info";
export type ViewName =
  | "lock"
  | "setup"
  | "connect"
  | "chat"
  | "alerts"
  | "positions"
  | "wallet"
  | "settings";
export type LastTab = "chat" | "alerts" | "positions" | "settings";

export interface Policy {
  onLaunch: boolean;
  everyTrade: boolean;
  idleMin: number;
  onSleep: boolean;
  gateViews: boolean;
  hideDetails: boolean;
  touchId: boolean;
}

export interface LockStatus {
  setup: boolean;
  locked: boolean;
  live: boolean;
  kind: "pin" | "pass" | null;
  policy: Policy;
  bio: boolean;
  fails: number;
  maxFails: number;
  waitMs: number;
  tampered: boolean;
}

// The lock commands answer with a `LockStatus`; anything else leaves the copy as it was.
export function is_lock_status(v: unknown): v is LockStatus {
  return (
    is_plain_object(v) && typeof v["setup"] === "boolean" && typeof v["locked"] === "boolean" && is_plain_object(v["policy"])
  );
}

export interface Prefs {
  clipboard: boolean;
  calls: boolean;
}

export interface AppStatus {
  linked: boolean;
  lock: LockStatus;
  paused: boolean;
  prefs: Prefs;
  origin: string;
  version: string;
  ai?: number;
}

export interface ConnState {
  ok: boolean;
  retryS?: number | null;
}

export type UiErrorCode =
  | "locked"
  | "setup"
  | "needPin"
  | "net"
  | "server"
  | "wiped"
  | "wrong"
  | "wait"
  | "other";

export interface UiError {
  code: UiErrorCode;
  text: string;
  waitMs?: number;
}

// An alert as the core sends it; every field may be missing or of another type.
export interface AlertItem {
  id?: unknown;
  title?: string;
  body?: string;
  level?: string;
  at?: number;
  token?: string;
  chain?: string;
  redacted?: boolean;
  event?: string;
  ev?: Record<string, unknown>;
}

export interface WalletEntry {
  section?: string;
  tp?: number;
}

export function default_policy(): Policy {
  return {
    onLaunch: true,
    everyTrade: true,
    idleMin: 15,
    onSleep: true,
    gateViews: false,
    hideDetails: true,
    touchId: false,
  };
}

export function default_status(): AppStatus {
  return {
    linked: false,
    paused: false,
    prefs: { clipboard: false, calls: false },
    origin: "",
    version: "",
    lock: {
      setup: true,
      locked: true,
      live: false,
      kind: null,
      policy: default_policy(),
      bio: false,
      fails: 0,
      maxFails: 10,
      waitMs: 0,
      tampered: false,
    },
  };
}

export interface PageState {
  status: AppStatus;
  last_tab: LastTab;
  // Raised while something may take the window's focus away (a prompt, a native dialog), so
  // the panel does not close on that blur.
  busy: number;
  dragging: boolean;
  unread_count: number;
  conn: ConnState;
  last_activity_ping: number;
  pending_wallet_entry: WalletEntry | null;
}

export const page: PageState = {
  status: default_status(),
  last_tab: "chat",
  busy: 0,
  dragging: false,
  unread_count: 0,
  conn: { ok: true },
  last_activity_ping: 0,
  pending_wallet_entry: null,
};

export async function while_busy<T>(operation: Promise<T>): Promise<T> {
  page.busy += 1;
  try {
    return await operation;
  } finally {
    page.busy -= 1;
  }
}

// The host named in texts about the service when the core has not told its origin yet.
const FALLBACK_SERVICE_HOST = "quillmar.trade";

export function service_host(origin: string = page.status.origin): string {
  try {
    return new URL(origin).hostname || FALLBACK_SERVICE_HOST;
  } catch {
    return FALLBACK_SERVICE_HOST;
  }
}

function service_url(origin: string): URL {
  try {
    const url = new URL(origin);
    if (url.host !== "") return url;
  } catch {
    // Not told yet, or not a URL: the texts name the default service.
  }
  return new URL(`https://${service_host(origin)}`);
}

// The account page as the texts name it: host and path, no scheme.
export function account_page(origin: string = page.status.origin): string {
  return `${service_url(origin).host}/account`;
}

export function account_url(origin: string = page.status.origin): string {
  return `${service_url(origin).origin}/account`;
}

export function page_locked(lock: LockStatus = page.status.lock): boolean {
  return lock.setup || lock.locked;
}

// The mascot sleeps behind a PIN, but not before one exists.
export function locked_with_pin(lock: LockStatus = page.status.lock): boolean {
  return !lock.setup && lock.locked;
}

// When each copy of the lock state was read: its `waitMs` counts down from that moment, not
// from whenever a view gets round to showing it.
export const lock_read_at = new WeakMap<LockStatus, number>();

export async function refresh_status(): Promise<void> {
  const reply = await invoke<AppStatus>("status");
  if (reply && typeof reply === "object") {
    page.status = reply;
    if (reply.lock && typeof reply.lock === "object") lock_read_at.set(reply.lock, Date.now());
  }
}

// The back-off still to run now, by the copy's lock state.
export function wait_left(lock: LockStatus = page.status.lock, now: number = Date.now()): number {
  const at = lock_read_at.get(lock);
  const wait = Number.isFinite(lock.waitMs) ? lock.waitMs : 0;
  return at === undefined ? wait : Math.max(0, wait - (now - at));
}

export function format_wait(ms: number): string {
  const s = Math.ceil(ms / 1000);
  if (s < 60) return `${s}s`;
  const m = Math.ceil(s / 60);
  if (m < 60) return `${m} min`;
  return `${Math.ceil(m / 60)} h`;
}

const FIXED_ERRORS: Record<string, (host: string) => UiError> = {
  E_LOCKED: () => ({ code: "locked", text: "Zimo is locked — unlock her first." }),
  E_SETUP: () => ({ code: "setup", text: "Set a PIN first." }),
  E_NEED_PIN: () => ({ code: "needPin", text: "Enter your PIN to confirm." }),
  E_WALLET_LOCKED: () => ({ code: "locked", text: "Your wallet locked again — PIN to reopen." }),
  E_NET: (host) => ({
    code: "net",
    text: `Can't reach ${host} — check your connection and try again.`,
  }),
  E_SERVER: (host) => ({
    code: "server",
    text: `${host} is having a moment — try again in a minute.`,
  }),
  E_WIPED: () => ({
    code: "wiped",
    text: "Too many wrong PINs — Zimo wiped her saved login. Set a new PIN and connect again.",
  }),
};

export function map_error(error: unknown, host: string = service_host()): UiError {
  const s = error === null || error === undefined ? "" : String(error);
  const fixed = Object.prototype.hasOwnProperty.call(FIXED_ERRORS, s) ? FIXED_ERRORS[s] : undefined;
  if (fixed) return fixed(host);
  const wrong = /^E_WRONG (\d+) (\d+)$/.exec(s);
  if (wrong) {
    const left = wrong[1] ?? "";
    const ms = Number(wrong[2]);
    const tries = Number(left) === 1 ? "try" : "tries";
    const wait = ms !== 0 ? ` · wait ${format_wait(ms)}` : "";
    return {
      code: "wrong",
      waitMs: ms,
      text: `Wrong PIN. ${left} ${tries} left before Zimo wipes her login${wait}.`,
    };
  }
  const wait = /^E_WAIT (\d+)$/.exec(s);
  if (wait) {
    const ms = Number(wait[1]);
    return {
      code: "wait",
      waitMs: ms,
      text: `Too many wrong PINs — try again in ${format_wait(ms)}.`,
    };
  }
  return { code: "other", text: s.replace(/^Error: */, "") };
}

export function conn_text(ok: boolean, retryS?: number | null, host: string = service_host()): string {
  if (ok) return "● Live — new alerts arrive within about 10 seconds.";
  const when = retryS ? ` in ${retryS}s` : "";
  return `Can't reach ${host} — retrying${when}…`;
}
