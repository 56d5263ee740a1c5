// The page's local storage, guarded: a missing or unreadable value reads as none and a failing
// write is dropped, so no storage trouble ever stops the page.

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

let store: KeyValueStore | null | undefined;

function current(): KeyValueStore | null {
  if (store === undefined) {
    try {
      store = (globalThis as { localStorage?: KeyValueStore }).localStorage ?? null;
    } catch {
      store = null;
    }
  }
  return store;
}

// Tests hand in their own store.
export function set_store(s: KeyValueStore | null): void {
  store = s;
}

export function read_key(key: string): string | null {
  try {
    return current()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function read_json(key: string): unknown {
  const text = read_key(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export function write_key(key: string, value: string): void {
  try {
    current()?.setItem(key, value);
  } catch {
    // A full or refused store keeps the page's memory state; nothing else to do.
  }
}

export function is_plain_object(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}
