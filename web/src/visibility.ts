// What the page shows right now, read from the document: the panel, the bubble and which of the
// panel's views. Low in the page so the mascot, the bubble and the alerts can ask without
// importing the modules that open and close these.

import type { ViewName } from "./state";

export const VIEWS: readonly ViewName[] = [
  "lock",
  "setup",
  "connect",
  "chat",
  "alerts",
  "positions",
  "wallet",
  "settings",
];

function element(id: string): HTMLElement | null {
  return typeof document === "undefined" ? null : document.getElementById(id);
}

export function panel_open(): boolean {
  const panel = element("panel");
  return panel !== null && !panel.hidden;
}

export function bubble_showing(): boolean {
  const el = element("bubble");
  return el !== null && !el.hidden;
}

export function view_visible(v: ViewName): boolean {
  return element(v)?.hidden === false;
}

export function showing_view(): ViewName | null {
  if (!panel_open()) return null;
  return VIEWS.find(view_visible) ?? null;
}
