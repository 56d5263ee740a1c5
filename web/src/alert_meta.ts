// The contract and transaction row of an alert, shown in the Alerts list and in an alert's
// bubble alike.

import { make_element } from "./dom";
import { short_hash } from "./market_text";
import { is_plain_object } from "./storage";

export interface AlertFields {
  title?: unknown;
  body?: unknown;
  level?: unknown;
  at?: unknown;
  token?: unknown;
  chain?: unknown;
  redacted?: unknown;
  ev?: unknown;
}

export interface AlertMetaHost {
  toast(text: string, level?: "warn"): void;
  open_tx(chain: string, hash: string): Promise<unknown>;
  copy(text: string): Promise<void>;
}

const EXPLORER_CHAINS: readonly string[] = ["sol", "solana", "rh", "robinhood", "eth", "ethereum", "base"];

function text_of(v: unknown): string {
  return typeof v === "string" ? v : "";
}

// The contract chip and the transaction link or hash of an alert, or none when it has neither
// or its details are hidden.
export function alert_meta(item: AlertFields, host: AlertMetaHost): HTMLElement | null {
  const ev = is_plain_object(item.ev) ? item.ev : {};
  const tx = typeof ev["tx"] === "string" && ev["tx"] !== "" ? ev["tx"] : null;
  const token = typeof item.token === "string" && item.token !== "" ? item.token : null;
  if (item.redacted === true || (token === null && tx === null)) return null;

  const row = make_element("div", "meta");
  if (token !== null) {
    const chip = make_element("code", "ca", token);
    chip.title = "Click to copy the contract address";
    chip.addEventListener("click", (e) => {
      // The bubble around it would open the Alerts view.
      e.stopPropagation();
      host.copy(token).then(
        () => host.toast("📋 CA copied"),
        () => host.toast(token),
      );
    });
    row.append(chip);
  }
  if (tx !== null) {
    const chain = text_of(item.chain);
    if (EXPLORER_CHAINS.includes(chain.toLowerCase())) {
      const link = make_element("button", "link", "View tx ↗");
      link.type = "button";
      link.addEventListener("click", (e) => {
        e.stopPropagation();
        host.open_tx(chain, tx).catch((err: unknown) => host.toast(`Couldn't open the explorer: ${String(err)}`, "warn"));
      });
      row.append(link);
    } else {
      row.append(make_element("span", "tx", `tx ${short_hash(tx)}`));
    }
  }
  return row;
}
