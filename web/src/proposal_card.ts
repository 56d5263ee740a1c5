// A trade proposal as a card under the assistant's reply. The card never trades by itself: it
// asks the core, which checks the PIN or Touch ID and shows its own native confirmation, and
// the card only reports what came back.

import { button, pin_input } from "./controls";
import { make_element, set_text } from "./dom";
import {
  blocked_status,
  card_explanation,
  card_label,
  card_size,
  chain_name,
  intent_of,
  is_buy,
  side_of,
  verdict_class,
  wallet_text,
  type CardPolicy,
  type ProposalCardData,
} from "./proposal_text";
import type { Mood } from "./sprite";
import type { UiError } from "./state";
import { clean_text } from "./text";

export const ERROR_LINE_LIMIT = 200;
const MOOD_MS = 2500;

// What the card needs of the page, handed in so the card knows no view and no module state.
export interface CardHooks {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  policy(): CardPolicy;
  bio(): boolean;
  // Runs the operation with the page's busy counter raised, lowering it however it ends.
  busy<T>(operation: Promise<T>): Promise<T>;
  map_error(error: unknown): UiError;
  error_text(error: unknown): Promise<string>;
  phrase(kind: "buy_submitted", values: Record<string, unknown>): { text: string; mood: Mood };
  mood(mood: Mood, ms: number): void;
}

function reply_object(reply: unknown): Record<string, unknown> {
  return reply !== null && typeof reply === "object" && !Array.isArray(reply)
    ? (reply as Record<string, unknown>)
    : {};
}

function definition(list: HTMLElement, term: string, value: string): void {
  list.append(make_element("dt", undefined, term), make_element("dd", undefined, value));
}

export function render_proposal_card(p: ProposalCardData, hooks: CardHooks): HTMLElement {
  const intent = intent_of(p);
  const info = reply_object(p.card);
  const label = card_label(p);
  const card = make_element("div", "card");

  const head = make_element("div", "h");
  const verdict = typeof info["verdict"] === "string" ? info["verdict"] : "";
  head.append(
    make_element("span", undefined, `${side_of(p)} ${label}`),
    make_element("span", verdict_class(verdict), verdict.toUpperCase()),
  );

  const list = make_element("dl");
  definition(list, "Size", card_size(p));
  definition(list, "Chain", typeof intent.chain === "string" ? intent.chain : "");
  definition(list, "Wallet", wallet_text(p));
  definition(list, "Scanner", typeof info["verdictReason"] === "string" ? info["verdictReason"] : "");

  const what = make_element("div", "what", card_explanation(p, hooks.policy(), hooks.bio()));

  const actions = make_element("div", "actions");
  const confirm = button("Confirm…", "primary");
  confirm.title = "Opens a final check before anything is sent";
  const cancel = button("Cancel");
  cancel.title = "Drop this proposal — nothing is sent";
  actions.append(confirm, cancel);

  const pin_row = make_element("form", "pinrow");
  pin_row.hidden = true;
  const pin = pin_input("PIN for this trade");
  const pin_confirm = button("Confirm", "primary", "submit");
  pin_row.append(pin, pin_confirm);

  const status = make_element("div", "muted");
  status.setAttribute("role", "status");
  card.append(head, list, what, actions, pin_row, status);

  const blocked = blocked_status(p);
  if (blocked !== null) {
    confirm.disabled = true;
    set_text(status, blocked);
  }

  let wait_timer: ReturnType<typeof setTimeout> | null = null;
  const stop_wait = (): void => {
    if (wait_timer !== null) clearTimeout(wait_timer);
    wait_timer = null;
  };

  const ask_pin = (text: string): void => {
    pin_row.hidden = false;
    confirm.hidden = true;
    set_text(status, text);
    pin.focus();
  };

  const press_confirm = (): void => {
    const policy = hooks.policy();
    if (policy.everyTrade && !policy.touchId) {
      pin_confirm.disabled = false;
      cancel.disabled = false;
      ask_pin("Enter your PIN for this trade.");
      return;
    }
    void send(null);
  };

  const finished = (reply: Record<string, unknown>): void => {
    if (is_buy(p)) {
      const phrase = hooks.phrase("buy_submitted", {
        ticker: label,
        spent: card_size(p),
        chain: chain_name(intent.chain),
      });
      set_text(status, `✅ ${phrase.text}`);
      hooks.mood(phrase.mood, MOOD_MS);
    } else {
      const order = reply["kind"] === "order";
      set_text(status, order ? "✅ Sell sent to your bot wallet — I'll tell you when it fills." : "✅ Confirmed.");
      hooks.mood("happy", MOOD_MS);
    }
  };

  const failed = async (error: unknown): Promise<void> => {
    const e = hooks.map_error(error);
    if (e.code === "needPin" || e.code === "wrong" || e.code === "wait") {
      ask_pin(e.text);
      cancel.disabled = false;
      const wait = e.waitMs ?? 0;
      pin_confirm.disabled = wait > 0;
      if (wait > 0) {
        wait_timer = setTimeout(() => {
          wait_timer = null;
          pin_confirm.disabled = false;
        }, wait);
      }
      return;
    }
    const text = await hooks.error_text(error);
    set_text(status, clean_text(`⚠️ ${text}`, ERROR_LINE_LIMIT));
    hooks.mood("sad", MOOD_MS);
    cancel.disabled = false;
    if (e.code === "net" || e.code === "server") {
      set_text(confirm, "Try again");
      confirm.hidden = false;
      confirm.disabled = false;
      pin_row.hidden = true;
    }
  };

  const send = async (secret: string | null): Promise<void> => {
    stop_wait();
    confirm.disabled = true;
    cancel.disabled = true;
    pin_confirm.disabled = true;
    const policy = hooks.policy();
    const touch = secret === null && policy.everyTrade && policy.touchId;
    set_text(status, touch ? "Touch ID…" : "Check the confirmation window…");
    let outcome: { reply: unknown } | { error: unknown };
    try {
      outcome = { reply: await hooks.busy(hooks.invoke("confirm_proposal", { id: p.id, secret })) };
    } catch (error) {
      outcome = { error };
    }
    pin.value = "";
    if ("error" in outcome) {
      await failed(outcome.error);
      return;
    }
    const reply = reply_object(outcome.reply);
    if (reply["cancelled"] === true) {
      set_text(status, "Not confirmed — nothing was sent.");
      confirm.disabled = false;
      cancel.disabled = false;
      pin_confirm.disabled = false;
      confirm.hidden = false;
      pin_row.hidden = true;
      return;
    }
    pin_row.hidden = true;
    finished(reply);
  };

  confirm.addEventListener("click", press_confirm);
  pin_row.addEventListener("submit", (event) => {
    event.preventDefault();
    if (pin.value !== "" && !pin_confirm.disabled) void send(pin.value);
  });
  cancel.addEventListener("click", () => {
    stop_wait();
    confirm.disabled = true;
    cancel.disabled = true;
    pin_confirm.disabled = true;
    hooks.invoke("cancel_proposal", { id: p.id }).then(
      () => {
        pin_row.hidden = true;
        set_text(status, "Cancelled — nothing was sent.");
      },
      async (error: unknown) => {
        set_text(status, await hooks.error_text(error));
        cancel.disabled = false;
      },
    );
  });
  return card;
}
