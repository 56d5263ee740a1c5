// The page's rules for a new PIN or passphrase. The core checks again on its own; these only
// spare the user a trip to it (and a slow key derivation) for an entry it would refuse anyway.

const PIN_MIN = 4;
const PIN_MAX = 8;
const PASS_MIN = 8;

// Each digit equal to the one before plus `step` (0: all the same, 1: up, -1: down), no wrap.
function steps_by(digits: string, step: number): boolean {
  for (let i = 1; i < digits.length; i++) {
    if (digits.charCodeAt(i) - digits.charCodeAt(i - 1) !== step) return false;
  }
  return true;
}

export function check_secret(secret: string, repeat?: string): string | null {
  if (repeat !== undefined && repeat !== secret) return "The two entries don't match.";
  if (/^[0-9]+$/.test(secret)) {
    if (secret.length < PIN_MIN || secret.length > PIN_MAX) {
      return "A PIN is 4–8 digits (or use a passphrase of 8+ characters).";
    }
    if (steps_by(secret, 0) || steps_by(secret, 1) || steps_by(secret, -1)) {
      return "That PIN is too easy to guess — avoid 1111 or 1234-style PINs.";
    }
    return null;
  }
  // Code points, as the core counts them: an emoji is one character, not two.
  if ([...secret].length < PASS_MIN) return "A passphrase is at least 8 characters.";
  return null;
}
