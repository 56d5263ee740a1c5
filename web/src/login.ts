// The lock, setup and connect views. Until they are built the views stay empty and no link
// hint has a callout.

export interface LinkCode {
  userCode?: string;
}

export interface HintCallout {
  title: string;
  body: string;
  url: string;
}

export const link_state = {
  pending: null as LinkCode | null,
  last_hint: null as string | null,
};

export function forget_link(): void {
  link_state.pending = null;
  link_state.last_hint = null;
}

export function hint_callout(_hint: string, _user_code?: string): HintCallout | null {
  return null;
}

export function render_lock(): void {}

export function render_setup(): void {}

export function render_connect(): void {}
