// Small controls that the login views and the settings view share: PIN inputs, option rows,
// message lines and the button that wants a second click before it does something drastic.

import { make_element, set_text } from "./dom";

export const SECRET_MAX = 128;
export const TWO_CLICK_MS = 4000;

export function pin_input(placeholder: string): HTMLInputElement {
  const input = make_element("input", "pin");
  input.type = "password";
  input.autocomplete = "off";
  input.maxLength = SECRET_MAX;
  input.placeholder = placeholder;
  input.spellcheck = false;
  input.setAttribute("aria-label", placeholder);
  return input;
}

export interface OptionRow {
  row: HTMLLabelElement;
  box: HTMLInputElement;
}

// A check box with its label and, under it, a muted explanation.
export function option_row(label: string, note: string | null, checked: boolean): OptionRow {
  const row = make_element("label", "row");
  const box = make_element("input");
  box.type = "checkbox";
  box.checked = checked;
  const words = make_element("div");
  words.append(make_element("div", undefined, label));
  if (note !== null) words.append(make_element("div", "muted", note));
  row.append(box, words);
  return { row, box };
}

// The line under a form that tells how its last submit went; read out when it changes.
export function message_line(): HTMLDivElement {
  const line = make_element("div", "note");
  line.setAttribute("role", "status");
  line.setAttribute("aria-live", "polite");
  return line;
}

export function button(text: string, cls?: string, type: "button" | "submit" = "button"): HTMLButtonElement {
  const b = make_element("button", cls, text);
  b.type = type;
  return b;
}

// The first click only arms the button and shows the warning in its place; a second click
// within 4 s runs the action. The action's failure is its own business: nothing is shown here.
export function two_click(
  target: HTMLButtonElement,
  warning: string,
  action: () => unknown,
): HTMLButtonElement {
  const label = target.textContent ?? "";
  let armed: ReturnType<typeof setTimeout> | null = null;
  const disarm = (): void => {
    if (armed !== null) clearTimeout(armed);
    armed = null;
    set_text(target, label);
  };
  const run = async (): Promise<void> => {
    target.disabled = true;
    try {
      await action();
    } catch {
      // Whoever needs the user to know reports it from inside the action.
    } finally {
      target.disabled = false;
      disarm();
    }
  };
  target.addEventListener("click", () => {
    if (target.disabled) return;
    if (armed === null) {
      set_text(target, warning);
      armed = setTimeout(disarm, TWO_CLICK_MS);
      return;
    }
    clearTimeout(armed);
    armed = null;
    void run();
  });
  return target;
}
