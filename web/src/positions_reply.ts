// The core's answer about open positions, read the one way every caller reads it: the
// Positions view, the chat's summary and the companion timers' poll.

import { NO_ANSWER } from "./market_text";
import { is_plain_object } from "./storage";

export interface PositionRow {
  symbol?: unknown;
  chain?: unknown;
  pnlPct?: unknown;
  valueSol?: unknown;
  unit?: unknown;
  hold?: unknown;
  mint?: unknown;
}

export interface PositionsReply {
  linked: boolean;
  open: PositionRow[];
}

// Asks the core for the open positions; the companion timers poll through here as well. A reply
// that is not an object is a failure, so no caller waits on it for good.
export async function fetch_positions(
  invoke: (cmd: string, args: Record<string, unknown>) => Promise<unknown>,
): Promise<PositionsReply> {
  const reply = await invoke("positions", {});
  if (!is_plain_object(reply)) throw NO_ANSWER;
  const open = Array.isArray(reply["open"]) ? reply["open"].filter(is_plain_object) : [];
  return { linked: reply["linked"] === true, open: open as PositionRow[] };
}
