// The wallet view: a small state machine over three screens (enable, PIN, overview) and the
// overview's forms. Every step goes through the core, which holds the step-up session and
// shows its own confirmation before funds move; the page only asks, counts down and polls.

import { invoke, invoke_quietly } from "./bridge";
import { button, message_line, pin_input } from "./controls";
import { make_element, set_text } from "./dom";
import type { Mood } from "./sprite";
import { map_error, service_host, type Level, type WalletEntry } from "./state";
import { qr_canvas } from "./wallet_qr";
import {
  balance_text,
  countdown_text,
  expiry_or_default,
  quote_rows,
  saved_text,
  settings_fields,
  settings_patch,
  short_address,
  TP_ROWS,
  trusted_hours_left,
  withdraw_give_up_text,
  type LastWithdrawAnswer,
  type SettingsFields,
} from "./wallet_text";

export interface WalletHooks {
  busy<T>(operation: Promise<T>): Promise<T>;
  say(text: string, level: Level): void;
  react(mood: Mood): void;
  bio(): boolean;
}

export const SUBTABS = ["balances", "withdraw", "bridge", "settings", "trusted"] as const;
export type Subtab = (typeof SUBTABS)[number];

export const LOCKED_AGAIN = "Your wallet locked again — PIN to reopen.";
const WALLET_LOCKED = "E_WALLET_LOCKED";
const TICK_MS = 1000;
const ENABLE_POLL_EVERY_S = 3;
const WITHDRAW_GIVE_UP_AFTER_MS = 60_000;
const COPY_LABEL_MS = 1800;
const REMOVE_ARMED_MS = 3000;

type Obj = Record<string, unknown>;

interface Chain {
  chain: string;
  name: string;
  unit: string;
  wallets: Obj[];
}

interface Overview {
  chains: Chain[];
  bridge: boolean;
  settings: unknown;
  trusted: Obj[];
}

interface Entered {
  el: HTMLElement;
  hooks: WalletHooks;
}

let entered: Entered | null = null;
let overview: Overview | null = null;
let subtab: Subtab = "balances";
let prefill_tp: number | null = null;
const timers = new Set<ReturnType<typeof setInterval>>();
// Bumped whenever the screen is replaced: an answer that arrives for an older screen is dropped.
let epoch = 0;

function obj(v: unknown): Obj {
  return v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Obj) : {};
}

function str(v: unknown): string {
  return typeof v === "string" ? v : v === null || v === undefined ? "" : String(v);
}

function read_overview(reply: unknown): Overview {
  const r = obj(reply);
  const chains = (Array.isArray(r["chains"]) ? r["chains"] : []).map((c) => {
    const o = obj(c);
    return {
      chain: str(o["chain"]),
      name: str(o["name"]),
      unit: str(o["unit"]),
      wallets: (Array.isArray(o["wallets"]) ? o["wallets"] : []).map(obj),
    };
  });
  return {
    chains,
    bridge: r["bridge"] === true,
    settings: r["settings"],
    trusted: (Array.isArray(r["trusted"]) ? r["trusted"] : []).map(obj),
  };
}

function every(ms: number, fn: () => void): ReturnType<typeof setInterval> {
  const t = setInterval(fn, ms);
  timers.add(t);
  return t;
}

function after(ms: number, fn: () => void): void {
  const t = setTimeout(() => {
    timers.delete(t);
    fn();
  }, ms);
  timers.add(t);
}

function stop(t: ReturnType<typeof setInterval>): void {
  clearInterval(t);
  timers.delete(t);
}

function stop_timers(): void {
  for (const t of timers) clearInterval(t);
  timers.clear();
}

// A new screen: the old one's timers and pending answers no longer count.
function next_screen(): number {
  stop_timers();
  epoch += 1;
  return epoch;
}

function current(e: number): boolean {
  return entered !== null && e === epoch;
}

function show(...parts: HTMLElement[]): void {
  entered?.el.replaceChildren(...parts);
}

function waiting(text: string): HTMLElement {
  return make_element("p", "state dots", text);
}

function react(mood: Mood): void {
  entered?.hooks.react(mood);
}

function say(text: string, level: Level): void {
  entered?.hooks.say(text, level);
}

function busy<T>(operation: Promise<T>): Promise<T> {
  return entered ? entered.hooks.busy(operation) : operation;
}

function error_screen(text: string, retry: () => void): void {
  const box = make_element("div", "state");
  box.append(make_element("span", "emoji", "⚠️"), make_element("div", undefined, text));
  const again = button("Retry");
  again.addEventListener("click", retry);
  box.append(again);
  show(box);
}

// ---- entry ----

export function open_wallet_view(el: HTMLElement, hooks: WalletHooks, entry: WalletEntry | null): void {
  stop_timers();
  overview = null;
  entered = { el, hooks };
  if (entry) {
    if (typeof entry.section === "string" && (SUBTABS as readonly string[]).includes(entry.section)) {
      subtab = entry.section as Subtab;
    }
    if (typeof entry.tp === "number" && Number.isFinite(entry.tp)) {
      prefill_tp = entry.tp;
      subtab = "settings";
    }
  }
  void wallet_entry();
}

export function close_wallet(): void {
  end_session();
  entered = null;
}

function end_session(): void {
  next_screen();
  overview = null;
  invoke_quietly("wallet_close");
}

export function on_wallet_locked(reason: unknown): void {
  // "closed" is the answer to the page's own `wallet_close`, which it sends also when it opens
  // the view afresh; acting on it would start a second entry and wipe a PIN being typed.
  if (entered === null || reason === "closed") return;
  overview = null;
  stop_timers();
  const message =
    reason === "idle"
      ? "Locked after 2 minutes idle — your PIN opens it again."
      : reason === "expired"
        ? "Your wallet session timed out."
        : null;
  void wallet_entry(message);
}

export async function wallet_entry(message: string | null = null): Promise<void> {
  const e = next_screen();
  show(waiting("Checking your wallet controls"));
  let state: Obj;
  try {
    state = obj(await invoke("wallet_state"));
  } catch (err) {
    if (current(e)) error_screen(map_error(err).text, () => void wallet_entry(message));
    return;
  }
  if (!current(e)) return;
  if (state["enabled"] !== true || state["keyMatches"] !== true) {
    enable_screen(state["enabled"] === true && state["keyMatches"] === false, obj(state["pending"]), state["last"]);
  } else if (state["session"] === true) {
    void load_overview();
  } else {
    pin_screen(message);
  }
}

// ---- enable screen ----

function enable_screen(key_changed: boolean, pending: Obj, last: unknown): void {
  const e = epoch;
  const has_pending = Object.keys(pending).length > 0;
  const intro = key_changed
    ? "This desktop's wallet key changed (its PIN vault was reset), so wallet controls need your OK again."
    : "Balances, deposit addresses, settings, bridges and withdrawals — right here, behind your PIN. They're off until you approve this desktop in Telegram.";
  const points = make_element("ul", "muted");
  for (const point of [
    "Your PIN (or Touch ID) every time you open this tab; it relocks after 2 minutes idle",
    "Every withdrawal also needs a ✅ in @quillmarbot (unless the address is on your trusted list)",
    "All the bot's limits still apply: new-address cooldown, daily caps, the audit log",
    "Keys and seeds can never be exported from the desktop",
    `Turn it off any time with /desktop in @quillmarbot or on https://${service_host()}/account`,
  ]) {
    points.append(make_element("li", undefined, point));
  }
  const ask = button(has_pending ? "Waiting for Telegram…" : "Enable wallet controls", "primary");
  const status = message_line();
  if (last === "rejected") set_text(status, "The last request was declined in Telegram.");
  show(make_element("h3", undefined, "💼 Wallet controls"), make_element("p", "muted", intro), points, ask, status);

  const ask_again = (text: string): void => {
    stop_timers();
    ask.disabled = false;
    set_text(ask, "Ask again");
    set_text(status, text);
  };

  const countdown = (expiry: number): void => {
    ask.disabled = true;
    const tick = (): void => {
      if (!current(e)) return;
      const left = expiry - Date.now();
      set_text(status, `Approve it in @quillmarbot — ${countdown_text(left)} left.`);
      if (left <= 0) {
        ask_again("That request expired.");
        return;
      }
      if (Math.round(left / 1000) % ENABLE_POLL_EVERY_S !== 0) return;
      invoke("wallet_state").then(
        (reply) => {
          if (!current(e)) return;
          const s = obj(reply);
          if (s["enabled"] === true && s["keyMatches"] === true) {
            stop_timers();
            say("Wallet controls are on. 💼 Your PIN opens them.", "good");
            react("happy");
            void wallet_entry();
          } else if (s["last"] === "rejected") {
            ask_again("Declined in Telegram — nothing changed.");
          }
        },
        () => undefined, // a failed poll is no answer; the next one asks again
      );
    };
    every(TICK_MS, tick);
    tick();
  };

  ask.addEventListener("click", () => {
    if (ask.disabled) return;
    ask.disabled = true;
    set_text(status, "Asking…");
    invoke("wallet_enable").then(
      (reply) => {
        if (!current(e)) return;
        const r = obj(reply);
        if (r["enabled"] === true) {
          void wallet_entry();
          return;
        }
        say("Check Telegram — I asked @quillmarbot for your OK. 📲", "info");
        countdown(expiry_or_default(r["expiresAt"], Date.now()));
      },
      (err) => {
        if (!current(e)) return;
        set_text(status, map_error(err).text);
        ask.disabled = false;
      },
    );
  });

  if (has_pending) countdown(expiry_or_default(pending["expiresAt"], Date.now()));
}

// ---- PIN screen ----

function pin_screen(message: string | null): void {
  const e = epoch;
  const form = make_element("form", "login");
  const input = pin_input("PIN");
  const open = button("Open wallet", "primary", "submit");
  const row = make_element("div", "buttons");
  row.append(open);
  const touch = entered?.hooks.bio() ? button("Use Touch ID") : null;
  if (touch) row.append(touch);
  const status = message_line();
  form.append(input, row, status);
  show(
    make_element("h3", undefined, "🔒 Wallet — PIN required"),
    make_element("p", "muted", message ?? "Enter your PIN to open your wallet. It locks again after 2 minutes idle."),
    form,
  );
  input.focus();

  let opening = false;
  const open_with = async (secret: string | null): Promise<void> => {
    if (opening) return;
    opening = true;
    open.disabled = true;
    set_text(status, secret === null ? "Touch ID…" : "Unlocking…");
    try {
      await busy(invoke("wallet_open", { secret }));
    } catch (err) {
      opening = false;
      if (!current(e)) return;
      input.value = "";
      const m = map_error(err);
      set_text(status, m.code === "needPin" ? "Use your PIN." : m.text);
      react("sad");
      if (m.waitMs !== undefined && m.waitMs > 0) after(m.waitMs, () => (open.disabled = false));
      else open.disabled = false;
      input.focus();
      return;
    }
    opening = false;
    if (!current(e)) return;
    input.value = "";
    react("happy");
    void load_overview();
  };

  form.addEventListener("submit", (ev) => {
    ev.preventDefault();
    if (open.disabled || input.value === "") return;
    void open_with(input.value);
  });
  touch?.addEventListener("click", () => void open_with(null));
}

// ---- overview ----

export async function load_overview(): Promise<void> {
  const e = next_screen();
  show(waiting("Loading balances"));
  let reply: unknown;
  try {
    reply = await invoke("wallet_call", { action: "overview", body: {} });
  } catch (err) {
    if (!current(e)) return;
    if (err === WALLET_LOCKED) void wallet_entry(LOCKED_AGAIN);
    else error_screen(map_error(err).text, () => void load_overview());
    return;
  }
  if (!current(e)) return;
  overview = read_overview(reply);
  render_overview();
}

const SUBTAB_LABELS: Record<Subtab, string> = {
  balances: "Balances",
  withdraw: "Withdraw",
  bridge: "Bridge",
  settings: "Settings",
  trusted: "Trusted",
};

function render_overview(): void {
  if (!overview) return;
  const ov = overview;
  const tabs = make_element("div", "subtabs");
  for (const name of SUBTABS) {
    if (name === "bridge" && !ov.bridge) continue;
    const b = button(SUBTAB_LABELS[name], name === subtab ? "on" : undefined);
    b.addEventListener("click", () => {
      subtab = name;
      render_overview();
    });
    tabs.append(b);
  }
  const lock = button("🔒", "icon");
  lock.title = "Lock the wallet now";
  lock.setAttribute("aria-label", "Lock the wallet now");
  lock.addEventListener("click", () => {
    end_session();
    void wallet_entry("Wallet locked.");
  });
  tabs.append(lock);

  const body = make_element("div", "wbody");
  const content = render_subtab(ov);
  if (content) body.append(content);
  show(
    tabs,
    body,
    make_element("p", "muted", "🔐 Keys and seeds can't be exported from Zimo Desktop — that stays in Telegram."),
  );
}

function render_subtab(ov: Overview): HTMLElement | null {
  switch (subtab) {
    case "balances":
      return render_balances(ov);
    case "withdraw":
      return render_withdraw(ov);
    case "bridge":
      return ov.bridge ? render_bridge(ov) : null;
    case "settings":
      return render_wallet_settings(ov);
    case "trusted":
      return render_trusted(ov);
  }
}

// A failure of a form's request: a locked session goes back to the PIN, anything else is told
// where the form tells things.
function failed(err: unknown, tell: (text: string) => void): void {
  if (err === WALLET_LOCKED) void wallet_entry(LOCKED_AGAIN);
  else tell(map_error(err).text);
}

function copy_button(address: string): HTMLButtonElement {
  const b = button("Copy");
  b.title = "Copy the address";
  b.addEventListener("click", () => {
    const put = (text: string): void => {
      set_text(b, text);
      setTimeout(() => set_text(b, "Copy"), COPY_LABEL_MS);
    };
    let writing: Promise<void>;
    try {
      writing = navigator.clipboard.writeText(address);
    } catch (err) {
      writing = Promise.reject(err);
    }
    writing.then(
      () => put("Copied ✓"),
      () => put("Select it ↑"),
    );
  });
  return b;
}

function render_balances(ov: Overview): HTMLElement {
  const box = make_element("div", "balances");
  for (const chain of ov.chains) {
    box.append(make_element("h4", undefined, chain.name));
    if (chain.wallets.length === 0) box.append(make_element("p", "muted", "No wallet yet — create one in the bot."));
    for (const w of chain.wallets) {
      const card = make_element("div", "card wallet");
      const head = make_element("div", undefined, str(w["label"]) + (w["isDefault"] === true ? " · default" : ""));
      head.append(make_element("b", undefined, ` ${balance_text(w["balance"], chain.unit)}`));
      const address = str(w["address"]);
      const actions = make_element("div", "buttons");
      const qr = button("QR");
      qr.title = "Show a QR code for deposits";
      let shown: HTMLCanvasElement | null = null;
      qr.addEventListener("click", () => {
        if (shown) {
          shown.remove();
          shown = null;
          return;
        }
        shown = qr_canvas(address);
        actions.after(shown);
      });
      actions.append(copy_button(address), qr);
      card.append(head, make_element("div", "addr", address), actions);
      box.append(card);
    }
  }
  const refresh = button("Refresh");
  refresh.addEventListener("click", () => void load_overview());
  box.append(refresh);
  return box;
}

function chain_select(chains: Chain[], label: string): HTMLSelectElement {
  const select = make_element("select");
  select.setAttribute("aria-label", label);
  for (const c of chains) {
    const option = make_element("option", undefined, c.name);
    option.value = c.chain;
    select.append(option);
  }
  if (chains[0]) select.value = chains[0].chain;
  return select;
}

function amount_input(placeholder: string): HTMLInputElement {
  const input = make_element("input");
  input.type = "text";
  input.inputMode = "decimal";
  input.placeholder = placeholder;
  input.autocomplete = "off";
  input.setAttribute("aria-label", placeholder);
  return input;
}

function text_input(placeholder: string): HTMLInputElement {
  const input = make_element("input");
  input.type = "text";
  input.placeholder = placeholder;
  input.autocomplete = "off";
  input.spellcheck = false;
  input.setAttribute("aria-label", placeholder);
  return input;
}

function checkbox(label: string, disables: HTMLInputElement): { row: HTMLLabelElement; box: HTMLInputElement } {
  const row = make_element("label", "row");
  const box = make_element("input");
  box.type = "checkbox";
  box.addEventListener("change", () => (disables.disabled = box.checked));
  row.append(box, make_element("span", undefined, label));
  return { row, box };
}

// ---- withdraw ----

function render_withdraw(ov: Overview): HTMLElement {
  const form = make_element("form", "withdraw");
  const chain = chain_select(ov.chains, "Chain");
  const to = text_input("Destination address");
  const amount = amount_input("Amount");
  const unit = make_element("span", "unit");
  const unit_of = (): string => ov.chains.find((c) => c.chain === chain.value)?.unit ?? "";
  set_text(unit, unit_of());
  chain.addEventListener("change", () => set_text(unit, unit_of()));
  const amount_row = make_element("div", "row");
  amount_row.append(amount, unit);
  const all = checkbox("Everything (minus gas)", amount);
  const send = button("Withdraw…", "primary", "submit");
  const status = message_line();
  form.append(
    make_element(
      "p",
      "muted",
      "Sends from your default wallet on that chain. You'll confirm here, then approve in Telegram. Every limit (new-address cooldown, daily cap) applies.",
    ),
    chain,
    to,
    amount_row,
    all.row,
    send,
    status,
  );
  const e = epoch;
  form.addEventListener("submit", (ev) => {
    ev.preventDefault();
    if (send.disabled) return;
    const dest = to.value.trim();
    const value: number | "all" = all.box.checked ? "all" : Number(amount.value.trim() || NaN);
    if (dest === "") {
      set_text(status, "Enter a destination address.");
      return;
    }
    if (value !== "all" && !(value > 0)) {
      set_text(status, "Enter an amount (or tick Everything).");
      return;
    }
    send.disabled = true;
    set_text(status, "Check the confirmation window…");
    busy(invoke("wallet_call", { action: "withdraw", body: { chain: chain.value, to: dest, amount: value } })).then(
      (reply) => {
        if (!current(e)) return;
        const r = obj(reply);
        if (r["cancelled"] === true) {
          set_text(status, "Not sent.");
          send.disabled = false;
        } else if (r["status"] === "refused") {
          set_text(status, `⛔ ${str(r["why"])}`);
          send.disabled = false;
          react("sad");
        } else {
          poll_withdraw(
            str(r["id"]),
            str(r["amount"]),
            expiry_or_default(r["expiresAt"], Date.now()),
            status,
            () => (send.disabled = false),
            r["trusted"] === true,
          );
        }
      },
      (err) => {
        if (!current(e)) return;
        send.disabled = false;
        failed(err, (text) => set_text(status, text));
      },
    );
  });
  return form;
}

export function poll_withdraw(
  id: string,
  amount: string,
  expiry: number,
  status: HTMLElement,
  done: () => void,
  trusted: boolean,
): void {
  const e = epoch;
  const approve_text = (): string => `📲 Approve ${amount} in @quillmarbot — ${countdown_text(expiry - Date.now())} left.`;
  set_text(status, trusted ? `Sending ${amount} to your trusted address…` : approve_text());
  say(trusted ? "Sending to your trusted address…" : "Check Telegram — tap ✅ to send it. 📲", "info");
  let ticks = 0;
  let finished = false;
  let last: LastWithdrawAnswer = "none";
  const finish = (): void => {
    finished = true;
    stop(timer);
    done();
  };
  const judge = (reply: unknown | null): void => {
    if (finished || !current(e)) return;
    const r = reply === null ? null : obj(reply);
    const s = r?.["status"];
    if (r === null || s === "awaiting_telegram" || s === "sending") {
      if (s === "awaiting_telegram") last = "awaiting";
      else if (s === "sending") last = "sending";
      if (Date.now() - expiry > WITHDRAW_GIVE_UP_AFTER_MS) {
        finish();
        set_text(status, withdraw_give_up_text(last));
      }
      return;
    }
    finish();
    const sent_amount = r["amount"] === undefined || r["amount"] === null ? amount : str(r["amount"]);
    if (s === "sent") {
      if (r["dryRun"] === true) {
        set_text(status, `🧪 Dry run — ${sent_amount} planned, nothing sent.`);
      } else {
        const hash = str(r["hash"]);
        set_text(status, `✅ Sent ${sent_amount}${hash ? ` · tx ${short_address(hash)}` : ""}`);
      }
      say(`Sent ${sent_amount}. ✅`, "good");
      react("happy");
      void load_overview();
    } else if (s === "rejected") {
      set_text(status, "❌ Rejected in Telegram — nothing was sent.");
    } else if (s === "expired") {
      set_text(status, "That request expired — nothing was sent.");
    } else {
      const why = str(r["why"]);
      set_text(status, why ? `⛔ ${why}` : "⛔ Not sent.");
      react("sad");
    }
  };
  const timer = every(TICK_MS, () => {
    ticks += 1;
    if (!trusted) set_text(status, approve_text());
    if (ticks % 2 === 1) return;
    invoke("wallet_call", { action: "withdraw-status", body: { id } }).then(
      (reply) => judge(reply),
      () => judge(null),
    );
  });
}

// ---- bridge ----

function render_bridge(ov: Overview): HTMLElement {
  const form = make_element("form", "bridge");
  const from = chain_select(ov.chains, "From");
  const to = chain_select(ov.chains, "To");
  if (ov.chains[1]) to.value = ov.chains[1].chain;
  const amount = amount_input("Amount (in the source coin)");
  const max = checkbox("Max", amount);
  const quote = button("Get quote", undefined, "submit");
  const result = make_element("div", "result");
  const from_row = make_element("label", "row");
  from_row.append(make_element("span", undefined, "From"), from);
  const to_row = make_element("label", "row");
  to_row.append(make_element("span", undefined, "To"), to);
  form.append(
    make_element("p", "muted", "Moves funds between your own wallets on two chains. You'll see the quote, then confirm."),
    from_row,
    to_row,
    amount,
    max.row,
    quote,
    result,
  );
  const e = epoch;
  form.addEventListener("submit", (ev) => {
    ev.preventDefault();
    if (quote.disabled) return;
    if (from.value === to.value) {
      result.replaceChildren(make_element("p", "note", "Pick two different chains."));
      return;
    }
    const value: number | "max" = max.box.checked ? "max" : Number(amount.value.trim() || NaN);
    if (value !== "max" && !(value > 0)) {
      result.replaceChildren(make_element("p", "note", "Enter an amount."));
      return;
    }
    quote.disabled = true;
    result.replaceChildren(waiting("Quoting"));
    invoke("wallet_call", { action: "bridge", body: { op: "quote", from: from.value, to: to.value, amount: value } }).then(
      (reply) => {
        if (!current(e)) return;
        quote.disabled = false;
        result.replaceChildren(quote_card(obj(reply)));
      },
      (err) => {
        if (!current(e)) return;
        quote.disabled = false;
        failed(err, (text) => result.replaceChildren(make_element("p", "note", text)));
      },
    );
  });
  return form;
}

function quote_card(q: Obj): HTMLElement {
  const card = make_element("div", "card");
  const list = make_element("dl");
  for (const row of quote_rows(q)) list.append(make_element("dt", undefined, row.term), make_element("dd", undefined, row.value));
  const confirm = button(q["large"] === true ? "Confirm large bridge…" : "Confirm bridge…", "primary");
  const note = make_element("p", "muted", "Once sent it can't be undone; a failed bridge refunds.");
  card.append(make_element("h4", undefined, "Quote"), list, confirm, note);
  const e = epoch;
  confirm.addEventListener("click", () => {
    if (confirm.disabled) return;
    confirm.disabled = true;
    busy(invoke("wallet_call", { action: "bridge", body: { op: "confirm", draftId: q["draftId"] } })).then(
      (reply) => {
        if (!current(e)) return;
        const r = obj(reply);
        if (r["cancelled"] === true) {
          set_text(note, "Not sent.");
          confirm.disabled = false;
          return;
        }
        set_text(note, r["dryRun"] === true ? "🧪 Dry run — nothing moved." : "🌉 Bridge sent — I'll tell you when it lands.");
        react("happy");
      },
      (err) => {
        if (!current(e)) return;
        confirm.disabled = false;
        failed(err, (text) => set_text(note, text));
      },
    );
  });
  return card;
}

// ---- settings ----

function number_field(label: string, value: string, placeholder = ""): { row: HTMLLabelElement; input: HTMLInputElement } {
  const row = make_element("label", "row");
  const input = amount_input(placeholder);
  input.value = value;
  input.setAttribute("aria-label", label);
  row.append(make_element("span", undefined, label), input);
  return { row, input };
}

function render_wallet_settings(ov: Overview): HTMLElement {
  const prefill = prefill_tp;
  prefill_tp = null;
  const f = settings_fields(ov.settings, prefill);
  const form = make_element("form", "wsettings");
  const presets = number_field("Buy presets (SOL)", f.presets, "0.1, 0.25, 0.5");
  const buy = number_field("Buy slippage %", f.buySlippage);
  const sell = number_field("Sell slippage %", f.sellSlippage);
  const exits_row = make_element("label", "row");
  const exits_on = make_element("input");
  exits_on.type = "checkbox";
  exits_on.checked = f.exitsOn;
  exits_row.append(exits_on, make_element("span", undefined, "Automatic exits on"));
  form.append(make_element("h4", undefined, "Buying"), presets.row, buy.row, sell.row);
  form.append(make_element("h4", undefined, "Exit plan (new positions)"), exits_row);
  const tp_inputs: { mult: HTMLInputElement; pct: HTMLInputElement }[] = [];
  for (let n = 1; n <= TP_ROWS; n++) {
    const row = make_element("div", "row tp");
    const mult = amount_input("×");
    mult.setAttribute("aria-label", `Take-profit ${n} multiple`);
    const pct = amount_input("% sold");
    pct.setAttribute("aria-label", `Take-profit ${n} percent sold`);
    const given = f.tps[n - 1];
    mult.value = given?.mult ?? "";
    pct.value = given?.pct ?? "";
    row.append(make_element("span", undefined, `TP ${n}`), mult, make_element("span", undefined, "× sell"), pct, make_element("span", undefined, "%"));
    form.append(row);
    tp_inputs.push({ mult, pct });
  }
  const sl = number_field("Stop-loss (% down from entry, empty = none)", f.stopLoss);
  const trail = number_field("Trailing stop % (empty = off)", f.trailing);
  const save = button("Save settings", "primary", "submit");
  const status = message_line();
  if (prefill !== null) set_text(status, `Prefilled TP 1 at ${prefill}× — review and Save.`);
  form.append(
    sl.row,
    trail.row,
    save,
    status,
    make_element(
      "p",
      "muted",
      "Changes are clamped to the bot's safe ranges, and you get a Telegram notice for every change made from the desktop.",
    ),
  );
  const e = epoch;
  form.addEventListener("submit", (ev) => {
    ev.preventDefault();
    if (save.disabled) return;
    const fields: SettingsFields = {
      presets: presets.input.value,
      buySlippage: buy.input.value,
      sellSlippage: sell.input.value,
      exitsOn: exits_on.checked,
      tps: tp_inputs.map((t) => ({ mult: t.mult.value, pct: t.pct.value })),
      stopLoss: sl.input.value,
      trailing: trail.input.value,
    };
    save.disabled = true;
    set_text(status, "Saving…");
    invoke("wallet_call", { action: "settings", body: { patch: settings_patch(fields) } }).then(
      (reply) => {
        if (!current(e)) return;
        const r = obj(reply);
        if (overview) overview.settings = r["settings"];
        set_text(status, saved_text(r["changed"]));
        react("happy");
        save.disabled = false;
      },
      (err) => {
        if (!current(e)) return;
        save.disabled = false;
        failed(err, (text) => set_text(status, text));
      },
    );
  });
  return form;
}

// ---- trusted addresses ----

function remove_button(item: Obj): HTMLButtonElement {
  const b = button("Remove", "danger small");
  b.title = "Stop trusting this address";
  let armed: ReturnType<typeof setTimeout> | null = null;
  const e = epoch;
  b.addEventListener("click", () => {
    if (armed === null) {
      set_text(b, "Sure?");
      armed = setTimeout(() => {
        armed = null;
        set_text(b, "Remove");
      }, REMOVE_ARMED_MS);
      return;
    }
    invoke("wallet_call", { action: "trusted", body: { op: "remove", id: item["id"] } }).then(
      () => {
        if (!current(e) || !overview) return;
        overview.trusted = overview.trusted.filter((t) => t !== item);
        render_overview();
      },
      (err) => set_text(b, [...map_error(err).text].slice(0, 20).join("")),
    );
  });
  return b;
}

function render_trusted(ov: Overview): HTMLElement {
  const box = make_element("div", "trusted");
  box.append(
    make_element(
      "p",
      "muted",
      "Withdrawals from Zimo to a trusted address skip the Telegram ✅ (your PIN and every limit still apply). Adding one needs a ✅ in Telegram and a 24 h cooldown.",
    ),
  );
  if (ov.trusted.length === 0) box.append(make_element("p", "state", "No trusted addresses."));
  for (const t of ov.trusted) {
    const row = make_element("div", "row");
    row.append(make_element("span", undefined, `${str(t["chain"]).toUpperCase()} · ${short_address(str(t["address"]))}`));
    row.append(
      t["active"] === true
        ? make_element("span", "up", "active")
        : make_element("span", "muted", `active in ${trusted_hours_left(t["activeAfter"], Date.now())} h`),
    );
    row.append(remove_button(t));
    box.append(row);
  }
  const form = make_element("form", "trust");
  const chain = chain_select(ov.chains, "Chain");
  const address = text_input("Address to trust");
  const add = button("Add (approve in Telegram)", undefined, "submit");
  const status = message_line();
  form.append(make_element("h4", undefined, "Add an address"), chain, address, add, status);
  const e = epoch;
  form.addEventListener("submit", (ev) => {
    ev.preventDefault();
    const value = address.value.trim();
    if (add.disabled || value === "") return;
    add.disabled = true;
    invoke("wallet_call", { action: "trusted", body: { op: "add", chain: chain.value, address: value } }).then(
      () => {
        if (!current(e)) return;
        set_text(status, "📲 Approve it in @quillmarbot within 2 minutes. It becomes active after the cooldown.");
        address.value = "";
        add.disabled = false;
      },
      (err) => {
        if (!current(e)) return;
        set_text(status, map_error(err).text);
        add.disabled = false;
      },
    );
  });
  box.append(form);
  return box;
}
