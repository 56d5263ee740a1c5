// The lock view: unlock with the PIN or Touch ID, sit out the back-off after wrong entries, and
// the way out for a forgotten PIN.

import { clear_alerts } from "./alerts";
import { say } from "./bubble";
import { invoke } from "./bridge";
import { button, message_line, pin_input, two_click } from "./controls";
import { make_element, set_text } from "./dom";
import { set_mood } from "./mascot";
import { format_wait, is_lock_status, map_error, page, refresh_status, wait_left, type LockStatus } from "./state";
import type { ViewContext } from "./view_context";

export const COUNTDOWN_TICK_MS = 1000;

interface LockForm {
  ctx: ViewContext;
  input: HTMLInputElement;
  unlock: HTMLButtonElement;
  note: HTMLElement;
  // The back-off's own line, so the count runs beside the tries left instead of over them.
  wait: HTMLElement;
  busy: boolean;
}

let countdown: ReturnType<typeof setInterval> | null = null;

export function stop_countdown(): void {
  if (countdown !== null) clearInterval(countdown);
  countdown = null;
}

export function countdown_running(): boolean {
  return countdown !== null;
}

function start_countdown(ms: number, form: LockForm): void {
  stop_countdown();
  if (!(ms > 0)) {
    form.unlock.disabled = false;
    return;
  }
  const end = Date.now() + ms;
  form.unlock.disabled = true;
  const tick = (): void => {
    const left = end - Date.now();
    if (left > 0) {
      set_text(form.wait, `Too many wrong PINs — wait ${format_wait(left)}.`);
      form.wait.hidden = false;
      return;
    }
    stop_countdown();
    form.unlock.disabled = false;
    form.wait.hidden = true;
    set_text(form.wait, "");
    set_text(form.note, "Try again.");
  };
  tick();
  countdown = setInterval(tick, COUNTDOWN_TICK_MS);
}

async function unlocked(ctx: ViewContext): Promise<void> {
  stop_countdown();
  try {
    await refresh_status();
  } catch {
    // The unlock's own answer already told the copy what changed.
  }
  say("Unlocked! 🍌", { level: "good", ms: 2500 });
  set_mood("happy");
  ctx.show_view(page.status.linked ? "chat" : "connect");
}

async function refused(error: unknown, form: LockForm): Promise<void> {
  const e = map_error(error);
  if (e.code === "wiped") {
    stop_countdown();
    try {
      await refresh_status();
    } catch {
      // The "lock" event that follows a wipe reads the state again.
    }
    set_mood("rekt", 4000);
    form.ctx.show_view("setup");
    say(e.text, { level: "bad", ms: 12_000 });
    return;
  }
  set_text(form.note, e.code === "needPin" ? "Use your PIN." : e.text);
  // A Touch ID refusal during a back-off leaves the back-off running: the PIN would only wait.
  if (!countdown_running()) form.unlock.disabled = false;
  if ((e.code === "wrong" || e.code === "wait") && e.waitMs !== undefined && e.waitMs > 0) {
    start_countdown(e.waitMs, form);
  }
  set_mood("sad", 1500);
  form.input.focus();
}

async function unlock(secret: string | null, form: LockForm): Promise<void> {
  if (form.busy) return;
  form.busy = true;
  form.unlock.disabled = true;
  // The Touch ID prompt, or a long key derivation, takes the focus; the panel must stay open.
  page.busy += 1;
  let reply: unknown;
  let failure: unknown;
  let ok = false;
  try {
    reply = await invoke<LockStatus>("unlock", { secret });
    ok = true;
  } catch (e) {
    failure = e;
  } finally {
    page.busy -= 1;
    form.busy = false;
  }
  form.input.value = "";
  if (ok) {
    if (is_lock_status(reply)) page.status.lock = reply;
    await unlocked(form.ctx);
  } else {
    await refused(failure, form);
  }
}

async function forget_pin(ctx: ViewContext): Promise<void> {
  await invoke("unlink");
  try {
    await refresh_status();
  } catch {
    // The core's "lock" event brings the copy up to date.
  }
  clear_alerts();
  ctx.show_view("setup");
}

export function render_lock(ctx: ViewContext): void {
  stop_countdown();
  const lock = page.status.lock;
  const parts: HTMLElement[] = [make_element("h3", undefined, "🔒 Zimo is locked")];
  if (lock.tampered) {
    parts.push(
      make_element(
        "p",
        "warnline",
        "Your lock settings were changed outside Zimo, so they were reset to the safe defaults.",
      ),
    );
  }

  const form_el = make_element("form", "login");
  const input = pin_input(lock.kind === "pass" ? "Passphrase" : "PIN");
  const unlock_button = button("Unlock", "primary", "submit");
  const row = make_element("div", "buttons");
  row.append(unlock_button);
  const touch = lock.policy.touchId && lock.bio ? button("Use Touch ID") : null;
  if (touch) row.append(touch);
  const note = message_line();
  const wait = make_element("div", "note");
  wait.hidden = true;
  form_el.append(input, row, note, wait);
  parts.push(form_el);
  const form: LockForm = { ctx, input, unlock: unlock_button, note, wait, busy: false };

  form_el.addEventListener("submit", (e) => {
    e.preventDefault();
    if (unlock_button.disabled || input.value === "") return;
    void unlock(input.value, form);
  });
  touch?.addEventListener("click", () => void unlock(null, form));

  if (!lock.policy.gateViews && lock.live) {
    parts.push(
      make_element(
        "p",
        "muted",
        "Chat, alerts and positions still work while locked (change that in ⚙︎ › Lock). Trades and settings need the PIN.",
      ),
    );
  }

  parts.push(
    make_element("h3", undefined, "Forgot your PIN?"),
    make_element(
      "p",
      "muted",
      "Reset it by unlinking this desktop: Zimo forgets her login and PIN, then you set a new PIN and connect again with /desktop in @quillmarbot.",
    ),
    two_click(
      button("Forgot PIN — unlink & reset", "danger"),
      "Click again: Zimo forgets her login + PIN; you'll set a new PIN and re-link",
      () => forget_pin(ctx),
    ),
  );
  ctx.root.replaceChildren(...parts);

  if (lock.fails >= 3) set_text(note, `${lock.maxFails - lock.fails} tries left before Zimo wipes her saved login.`);
  start_countdown(wait_left(lock), form);
  if (!touch) input.focus();
}
