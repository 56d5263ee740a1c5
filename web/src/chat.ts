// The chat view. Until it is built the transcript stays empty.

export function chat_placeholder(): void {}
