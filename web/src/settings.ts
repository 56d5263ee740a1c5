// The settings view and the clipboard watch. Until they are built the view stays empty and the
// clipboard is never polled.

import type { ViewContext } from "./view_context";

export function render_settings(_ctx: ViewContext): void {}

// Stops the clipboard poll and starts it again when the preference and the state allow it.
export function watch_clipboard(): void {}

export function stop_clipboard_poll(): void {}
