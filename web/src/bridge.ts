// The one door to the native side. The shell injects a frozen `window.__zimo`; every other
// module goes through the four functions here, so page logic runs in node with a fake.

export type Handler = (payload: unknown) => void;

export interface Bridge {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: Handler): unknown;
  drag(): unknown;
  focus(): unknown;
}

let current: Bridge | null = null;

function bridge(): Bridge | null {
  if (current === null) {
    const injected = (globalThis as { __zimo?: Bridge }).__zimo;
    if (injected) current = injected;
  }
  return current;
}

// Tests hand in their own bridge; the page never calls this.
export function set_bridge(b: Bridge | null): void {
  current = b;
}

// Rejects with the core's plain error string.
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject("no bridge to the app");
  try {
    return Promise.resolve(b.invoke(cmd, args)) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

// Fire and forget: the failures of these invokes mean nothing to the user.
export function invoke_quietly(cmd: string, args: Record<string, unknown> = {}): void {
  invoke(cmd, args).catch(() => undefined);
}

export function listen(event: string, handler: Handler): void {
  const b = bridge();
  if (!b) return;
  try {
    b.listen(event, handler);
  } catch {
    // A shell that cannot listen leaves the page without that event; nothing to do.
  }
}

export function start_dragging(): void {
  quietly(() => bridge()?.drag());
}

export function set_focus(): void {
  quietly(() => bridge()?.focus());
}

function quietly(fn: () => unknown): void {
  try {
    Promise.resolve(fn()).catch(() => undefined);
  } catch {
    // Window drag and focus are best effort.
  }
}
