// The companion timers: greeting, idle lines and the positions watch. Until they are built the
// mascot does not speak up on its own. They sit below the panel, so they reach it through the
// hooks they are given.

import type { UiHooks } from "./ui_hooks";

export function greet(_hooks: UiHooks): void {}

export function companion_timers(_hooks: UiHooks): void {}
