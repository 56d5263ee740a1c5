// The speech bubble and the toast. Until they are built the mascot says nothing: no bubble
// shows and nothing is queued.

import type { Level } from "./state";

export type BubbleAction = readonly [label: string, handler: () => void];

export interface BubbleOptions {
  level?: Level;
  ms?: number;
  alert?: boolean;
  actions?: readonly BubbleAction[];
  meta?: HTMLElement | null;
}

export function say(_text: string, _options: BubbleOptions = {}): void {}

export function hide_bubble(_clear = false): void {}

export function show_toast(_text: string, _level?: Level): void {}

export function bubble_showing(): boolean {
  const el = typeof document === "undefined" ? null : document.getElementById("bubble");
  return el !== null && !el.hidden;
}
