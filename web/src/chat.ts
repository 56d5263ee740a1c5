// The chat view. Until it is built the transcript stays empty and nothing reaches the agent.

import type { ViewContext } from "./view_context";

// Runs on every show of the chat view; the transcript stays as it was.
export function show_chat(_ctx: ViewContext): void {}

export function chat_placeholder(): void {}

// Shows the text as the user's line and asks the agent about it.
export function send_to_agent(_ctx: ViewContext, _text: string): void {}
