// Text rules shared by every part of the page: what may reach the screen and how long it is.

// C0 controls but tab and line feed, DEL, and the bidirectional embeddings, overrides and
// isolates, which could make a text read differently from what it holds.
const UNSAFE = /[\u0000-\u0008\u000B-\u001F\u007F\u202A-\u202E\u2066-\u2069]/g;

// Cleans a text and cuts it to `limit` characters. A character is a code point, so an emoji
// outside the basic plane is kept whole or dropped whole, never left as half a pair.
export function clean_text(text: string, limit = 4000): string {
  const clean = text.replace(UNSAFE, "");
  if (clean.length <= limit) return clean;
  let count = 0;
  let i = 0;
  while (i < clean.length && count < limit) {
    const unit = clean.charCodeAt(i);
    const pair = unit >= 0xd800 && unit <= 0xdbff && i + 1 < clean.length;
    const next = pair ? clean.charCodeAt(i + 1) : 0;
    i += pair && next >= 0xdc00 && next <= 0xdfff ? 2 : 1;
    count += 1;
  }
  return clean.slice(0, i);
}

// How the page names a token address in a sentence: its first 6 characters, "…", its last 4.
export function short_address(address: string): string {
  return `${address.slice(0, 6)}\u2026${address.slice(-4)}`;
}
