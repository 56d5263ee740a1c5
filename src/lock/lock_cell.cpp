/*
 * Builds the read-only LockView from LockState; LockCell calls view_of each time it lets the state
 * go, so these two decide what the main thread sees.
 */
#include "lock/lock_cell.h"

namespace zimo {

bool is_linked(const LockState& state) {
  // Any of the three sources counts, so a locked system whose token is only sealed in the record
  // still reads as linked.
  return state.token.has_value() || (state.vault && state.vault->tok) || state.plain_token;
}

LockView view_of(const LockState& state) {
  LockView v;
  v.vault = state.vault.has_value();
  if (state.vault) {
    v.kind = state.vault->kind;
    v.fails = state.vault->attempts.fails;
    v.until = state.vault->attempts.until;
    v.policy = state.vault->policy;
  }
  v.unlocked = state.unlocked;
  v.live = state.token.has_value();
  v.linked = is_linked(state);
  v.tampered = state.tampered;
  v.vault_unread = state.vault_unread;
  v.starting = state.starting;
  return v;
}

}  // namespace zimo
