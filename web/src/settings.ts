// The settings view: the two preference switches, the lock policy and a change of PIN, the
// mascot's outfit and glow, unlinking, and a few counters.

import { invoke } from "./bridge";
import { show_toast } from "./bubble";
import { watch_clipboard } from "./clipboard_watch";
import { button, message_line, option_row, pin_input, two_click } from "./controls";
import { make_element, set_text } from "./dom";
import { current_outfit, read_glow, set_mood, set_outfit, store_glow } from "./mascot";
import { relayout, set_hit_outfit } from "./placement";
import { check_secret } from "./secret";
import { SLOTS, Wardrobe, type Slot } from "./sprite";
import { account_page, is_lock_status, map_error, page, refresh_status, type LockStatus, type Policy, type Prefs } from "./state";
import { is_plain_object } from "./storage";
import { local_answer_count } from "./user_input";
import type { ViewContext } from "./view_context";

export { stop_clipboard_poll, watch_clipboard } from "./clipboard_watch";

export const IDLE_CHOICES: readonly number[] = [0, 5, 15, 30, 60];
// The service's calls feed, as the switch names it.
const CALLS_FEED = "quillmar";

export function lock_summary(lock: LockStatus): string {
  if (lock.setup) return "🔓 No PIN yet";
  const kind = lock.kind === "pass" ? "Passphrase" : "PIN";
  return `🔒 ${kind}${lock.policy.touchId ? " + Touch ID" : ""}`;
}

function lock_heading(lock: LockStatus): string {
  return `Lock · ${lock_summary(lock)}`;
}

export function idle_choice_text(minutes: number): string {
  return minutes === 0 ? "never" : `${minutes} min`;
}

function is_prefs(v: unknown): v is Prefs {
  return is_plain_object(v) && typeof v["clipboard"] === "boolean" && typeof v["calls"] === "boolean";
}

interface MenuRow {
  row: HTMLLabelElement;
  select: HTMLSelectElement;
}

// A named row with a drop-down menu; `choices` are [value, text] pairs.
function menu_row(name: string, label: string, choices: readonly (readonly [string, string])[], chosen: string): MenuRow {
  const row = make_element("label", "row");
  const select = make_element("select");
  select.setAttribute("aria-label", label);
  for (const [value, text] of choices) {
    const option = make_element("option", undefined, text);
    option.value = value;
    option.selected = value === chosen;
    select.append(option);
  }
  select.value = chosen;
  row.append(make_element("div", undefined, name), select);
  return { row, select };
}

// One change at a time: a switch changed while another change is still unanswered is sent once
// that answer is the copy, so it carries both changes rather than the first one undone.
let pref_changes: Promise<void> = Promise.resolve();

function change_pref(ctx: ViewContext, name: keyof Prefs, box: HTMLInputElement): Promise<void> {
  const wanted = box.checked;
  // A change that throws must not stop the ones after it.
  pref_changes = pref_changes.then(() => send_pref(ctx, name, box, wanted)).catch(() => undefined);
  return pref_changes;
}

async function send_pref(ctx: ViewContext, name: keyof Prefs, box: HTMLInputElement, wanted: boolean): Promise<void> {
  const next: Prefs = { ...page.status.prefs, [name]: wanted };
  try {
    const reply = await invoke("set_prefs", { prefs: next });
    page.status.prefs = is_prefs(reply) ? reply : next;
  } catch (e) {
    box.checked = page.status.prefs[name];
    show_toast(await ctx.error_text(e), "warn");
  }
  watch_clipboard();
}

function pref_rows(ctx: ViewContext): HTMLElement[] {
  const prefs = page.status.prefs;
  const clipboard = option_row(
    "Watch my clipboard for contract addresses",
    "Off by default. Only a clipboard that is exactly one token address is noticed, and Zimo asks before scanning it. Nothing else is read out or sent.",
    prefs.clipboard,
  );
  const calls = option_row(
    `Tell me about new ${CALLS_FEED} calls`,
    "Off by default. Fills, TP/SL and Vesperling alerts are always on.",
    prefs.calls,
  );
  clipboard.box.addEventListener("change", () => void change_pref(ctx, "clipboard", clipboard.box));
  calls.box.addEventListener("change", () => void change_pref(ctx, "calls", calls.box));
  return [make_element("h3", undefined, "Alerts & privacy"), clipboard.row, calls.row];
}

// A failure that wiped the login leaves nothing to set here: the page reads the state again
// and goes to setup.
async function after_wipe(ctx: ViewContext): Promise<void> {
  try {
    await refresh_status();
  } catch {
    // The "lock" event that follows a wipe reads the state again.
  }
  ctx.show_view("setup");
}

export function render_lock_settings(ctx: ViewContext): void {
  const lock = page.status.lock;
  const working: Policy = { ...lock.policy };
  const heading = make_element("h3", undefined, lock_heading(lock));

  const input = pin_input("Current PIN to save");
  const save = button("Save lock settings", "primary", "submit");
  save.disabled = true;
  const note = message_line();
  const changed = (): void => {
    save.disabled = false;
    set_text(note, "Enter your current PIN to save.");
  };

  type Flag = "onLaunch" | "everyTrade" | "onSleep" | "gateViews" | "hideDetails" | "touchId";
  const flag_row = (flag: Flag, label: string, explain: string | null): HTMLElement => {
    const { row, box } = option_row(label, explain, working[flag]);
    box.addEventListener("change", () => {
      working[flag] = box.checked;
      changed();
    });
    return row;
  };
  const idle_values = IDLE_CHOICES.includes(working.idleMin) ? IDLE_CHOICES : [...IDLE_CHOICES, working.idleMin];
  const idle = menu_row(
    "Auto-lock when idle for",
    "Auto-lock when idle for",
    idle_values.map((m) => [String(m), idle_choice_text(m)] as const),
    String(working.idleMin),
  );
  idle.select.addEventListener("change", () => {
    working.idleMin = Number(idle.select.value);
    changed();
  });

  const rows: HTMLElement[] = [
    flag_row(
      "onLaunch",
      "Ask every time Zimo starts",
      "Off: Zimo opens unlocked (your login is then protected by the macOS Keychain only).",
    ),
    flag_row(
      "everyTrade",
      "Ask for every trade confirm",
      lock.bio ? "PIN or Touch ID for each trade." : "Your PIN for each trade, then the confirm window.",
    ),
    idle.row,
    flag_row("onSleep", "Lock when the Mac sleeps or the screen locks", null),
    flag_row("gateViews", "Lock chat & positions too", "Off: only trades and settings need the PIN while locked."),
    flag_row(
      "hideDetails",
      "Hide alert details while locked",
      "Locked alerts say what kind of thing happened, without tokens or amounts.",
    ),
  ];
  if (lock.bio) rows.push(flag_row("touchId", "Unlock with Touch ID", "Your PIN always works too."));

  const policy_form = make_element("form", "login");
  policy_form.append(input, save, note);
  policy_form.addEventListener("submit", (e) => {
    e.preventDefault();
    if (input.value === "" || save.disabled) return;
    void save_policy(ctx, input, save, note, heading, { ...working });
  });

  ctx.root.append(heading, ...rows, policy_form, change_secret_form(ctx, heading));
}

async function save_policy(
  ctx: ViewContext,
  input: HTMLInputElement,
  save: HTMLButtonElement,
  note: HTMLElement,
  heading: HTMLElement,
  policy: Policy,
): Promise<void> {
  const secret = input.value;
  save.disabled = true;
  try {
    const reply = await invoke("set_lock_policy", { secret, policy });
    if (is_lock_status(reply)) page.status.lock = reply;
    set_text(heading, lock_heading(page.status.lock));
    set_text(note, "✅ Saved.");
    set_mood("happy");
  } catch (e) {
    const error = map_error(e);
    set_text(note, error.text);
    save.disabled = false;
    if (error.code === "wiped") await after_wipe(ctx);
  } finally {
    input.value = "";
  }
}

// The heading names the kind of secret, which a change may turn from a PIN to a passphrase.
function change_secret_form(ctx: ViewContext, heading: HTMLElement): HTMLFormElement {
  const form = make_element("form", "login");
  const old_secret = pin_input("Current PIN");
  const first = pin_input("New PIN or passphrase");
  const again = pin_input("Repeat new");
  const submit = button("Change PIN", undefined, "submit");
  const note = message_line();
  form.append(make_element("div", "muted", "Change PIN"), old_secret, first, again, submit, note);
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    if (submit.disabled) return;
    const problem = check_secret(first.value, again.value);
    if (problem !== null) {
      set_text(note, problem);
      return;
    }
    submit.disabled = true;
    void (async () => {
      try {
        const reply = await invoke("change_secret", { oldSecret: old_secret.value, newSecret: first.value });
        if (is_lock_status(reply)) page.status.lock = reply;
        set_text(heading, lock_heading(page.status.lock));
        set_text(note, "✅ PIN changed.");
      } catch (err) {
        const error = map_error(err);
        set_text(note, error.text);
        if (error.code === "wiped") await after_wipe(ctx);
      } finally {
        old_secret.value = "";
        first.value = "";
        again.value = "";
        submit.disabled = false;
      }
    })();
  });
  return form;
}

function outfit_rows(): HTMLElement[] {
  const worn = current_outfit();
  const rows: HTMLElement[] = [make_element("h3", undefined, "Zimo's outfit")];
  for (const slot of SLOTS) {
    const choices: (readonly [string, string])[] = [["", `no ${slot}`], ...Wardrobe[slot]];
    const { row, select } = menu_row(slot, `Zimo's ${slot}`, choices, worn[slot] ?? "");
    select.addEventListener("change", () => wear(slot, select.value));
    rows.push(row);
  }
  const glow = menu_row(
    "glow",
    "Zimo's glow",
    [
      ["always", "Always"],
      ["auto", "Auto"],
      ["off", "Off"],
    ],
    read_glow(),
  );
  glow.select.addEventListener("change", () => void store_glow(glow.select.value));
  rows.push(
    glow.row,
    make_element(
      "p",
      "muted",
      "A light outline + soft glow so Zimo stays visible on black (X, dark mode) and busy backgrounds. Auto would glow only over dark backgrounds, but that needs Screen Recording permission, so for now it glows like Always.",
    ),
  );
  return rows;
}

function wear(slot: Slot, item: string): void {
  const outfit = current_outfit();
  if (item === "") delete outfit[slot];
  else outfit[slot] = item;
  set_outfit(outfit);
  set_hit_outfit(outfit);
  void relayout();
  set_mood("happy");
}

function account_rows(ctx: ViewContext): HTMLElement[] {
  const rows: HTMLElement[] = [make_element("h3", undefined, "Account")];
  if (!page.status.linked) {
    rows.push(make_element("p", "muted", "Not linked."));
    return rows;
  }
  rows.push(
    make_element(
      "p",
      "muted",
      `This desktop is linked. Revoke it any time in the bot (/desktop) or on ${account_page()}.`,
    ),
    two_click(
      button("Unlink this desktop", "danger"),
      "Click again: unlink — Zimo stops alerts and forgets this login (your PIN stays)",
      async () => {
        try {
          await invoke("unlink");
        } catch (e) {
          show_toast(await ctx.error_text(e), "warn");
        }
      },
    ),
  );
  return rows;
}

export function render_settings(ctx: ViewContext): void {
  ctx.root.replaceChildren(...pref_rows(ctx));
  render_lock_settings(ctx);
  const status = page.status;
  ctx.root.append(
    ...outfit_rows(),
    ...account_rows(ctx),
    make_element(
      "p",
      "muted",
      `This session: ${local_answer_count()} answered by Zimo herself · ${status.ai ?? 0} sent to the AI agent.`,
    ),
    make_element(
      "p",
      "muted",
      `Zimo ${status.version} · ${status.origin} · tip: double-click Zimo to chat, right-click for options`,
    ),
  );
}
