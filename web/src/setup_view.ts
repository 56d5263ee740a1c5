// The setup view: choose the first PIN or passphrase, which seals the login on this machine.

import { say } from "./bubble";
import { invoke } from "./bridge";
import { button, message_line, option_row, pin_input } from "./controls";
import { make_element, set_text } from "./dom";
import { set_mood } from "./mascot";
import { check_secret } from "./secret";
import { is_lock_status, map_error, page, refresh_status } from "./state";
import type { ViewContext } from "./view_context";

interface SetupForm {
  first: HTMLInputElement;
  again: HTMLInputElement;
  touch_id: HTMLInputElement | null;
  submit: HTMLButtonElement;
  note: HTMLElement;
}

async function set_pin(ctx: ViewContext, form: SetupForm): Promise<void> {
  if (form.submit.disabled) return;
  const secret = form.first.value;
  const problem = check_secret(secret, form.again.value);
  if (problem !== null) {
    set_text(form.note, problem);
    return;
  }
  form.submit.disabled = true;
  set_text(form.note, "Locking things up…");
  let reply: unknown;
  try {
    reply = await invoke("lock_setup", { secret, touchId: form.touch_id?.checked === true });
  } catch (e) {
    set_text(form.note, map_error(e).text);
    form.submit.disabled = false;
    return;
  }
  form.first.value = "";
  form.again.value = "";
  try {
    await refresh_status();
  } catch {
    // Without a fresh copy the setup's own answer keeps the page from showing setup again.
    if (is_lock_status(reply)) page.status.lock = reply;
  }
  const linked = page.status.linked;
  say(linked ? "PIN set! Your login is now encrypted. 🍌" : "PIN set! Now let's connect your account.", {
    level: "good",
  });
  set_mood("happy");
  ctx.show_view(linked ? "chat" : "connect");
}

export function render_setup(ctx: ViewContext): void {
  const form_el = make_element("form", "login");
  const first = pin_input("New PIN or passphrase");
  const again = pin_input("Repeat it");
  form_el.append(first, again);
  let touch_id: HTMLInputElement | null = null;
  if (page.status.lock.bio) {
    const option = option_row("Also unlock with Touch ID", "Your PIN always works too.", true);
    touch_id = option.box;
    form_el.append(option.row);
  }
  const submit = button("Set PIN", "primary", "submit");
  const note = message_line();
  form_el.append(submit, note);
  const form: SetupForm = { first, again, touch_id, submit, note };
  form_el.addEventListener("submit", (e) => {
    e.preventDefault();
    void set_pin(ctx, form);
  });

  ctx.root.replaceChildren(
    make_element("h3", undefined, "🔒 First, protect Zimo with a PIN"),
    make_element(
      "p",
      "muted",
      "Your quillmar login is stored encrypted with this PIN, so it's useless to anyone without it. Use 4–8 digits, or a passphrase of 8+ characters.",
    ),
    form_el,
    make_element(
      "p",
      "muted",
      "Forgot it later? Unlink from the lock screen and connect again with /desktop in @quillmarbot.",
    ),
  );
  first.focus();
}
