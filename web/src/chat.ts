// The chat view. Until it is built the transcript stays empty and nothing reaches the agent.

export function chat_placeholder(): void {}

// Shows the text as the user's line and asks the agent about it.
export function send_to_agent(_text: string): void {}
