// The companion timers: greeting, idle lines and the positions watch. Until they are built the
// mascot does not speak up on its own.

export function greet(): void {}

export function companion_timers(): void {}
