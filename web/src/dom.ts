// The two element functions: every element the page makes, and every text it shows, goes
// through here, so text always lands as text and never as markup.

import { clean_text } from "./text";

// Element texts are cut shorter than the chat's: they sit in buttons, lines and bubbles.
export const ELEMENT_TEXT_LIMIT = 600;

export function by_id<T extends HTMLElement = HTMLElement>(id: string): T {
  const el = document.getElementById(id);
  if (!el) throw new Error(`the page has no element #${id}`);
  return el as T;
}

export function make_element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  cls?: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  if (cls) el.className = cls;
  if (text !== undefined) el.textContent = clean_text(text, ELEMENT_TEXT_LIMIT);
  return el;
}

// Sets a text on an element that already stands in the document, by the same rule.
export function set_text(el: Element, text: string): void {
  el.textContent = clean_text(text, ELEMENT_TEXT_LIMIT);
}
