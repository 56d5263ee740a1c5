// Alerts, scans, the watch list and the positions view. Until they are built no alert is kept,
// the views stay empty and nothing is scanned.

export interface AlertItem {
  id?: string;
  title?: string;
  body?: string;
  level?: string;
  at?: number;
  token?: string;
  chain?: string;
  redacted?: boolean;
  event?: string;
  ev?: Record<string, unknown>;
}

export const alert_list: AlertItem[] = [];
export const seen_alert_ids = new Set<string>();

export function on_alert(_item: unknown): void {}

export function render_alerts(): void {}

export function render_conn(): void {}

export function render_positions(): void {}

export function scan_token(
  _address: string,
  _chain: string | null,
  _via: "typed" | "clipboard" | "alert" | "menu" = "typed",
): void {}

export function replay_scans(): void {}
