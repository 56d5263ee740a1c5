// The wallet view. Until it is built the view stays empty; leaving it still closes any
// step-up session in the core, which costs nothing when none is open.

import { invoke_quietly } from "./bridge";
import type { Mood } from "./sprite";
import type { Level, WalletEntry } from "./state";

export interface WalletHooks {
  busy<T>(operation: Promise<T>): Promise<T>;
  say(text: string, level: Level): void;
  react(mood: Mood): void;
  bio(): boolean;
}

export function open_wallet_view(_view: HTMLElement, _hooks: WalletHooks, _entry: WalletEntry | null): void {}

export function close_wallet(): void {
  invoke_quietly("wallet_close");
}

export function on_wallet_locked(_reason: unknown): void {}
