/*
 * Implements the user's lock now on top of change_lock_state, so the key is dropped without
 * waiting; the wallet and the page are told only when the change ran.
 */
#include "app/session/lock_change.h"

#include "app/session/lock_status.h"
#include "app/session/session_events.h"
#include "lock/secret_rules.h"

namespace zimo {

void lock_for_user(App& app, IfLocked if_locked) {
  change_lock_state(
      app,
      [if_locked](LockState& state) {
        if (if_locked == IfLocked::SayNothing && !state.is_open())
          return false;
        forget_key(state);
        return true;
      },
      [&app] {
        wallet_lock(app, "locked");
        emit_lock(app, "locked");
      });
}

}  // namespace zimo
