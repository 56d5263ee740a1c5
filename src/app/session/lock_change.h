#pragma once
// A change of the lock state asked for on the main thread (lock now, activity), which must not
// wait for a check under way or the start-up read of the keychain.
//
// Threads: any; made for the main thread.

#include <utility>

#include "app/app.h"
#include "lock/lock_state.h"

namespace zimo {

// Runs `change(state)` now when nobody holds the lock state, else on a worker once the holder
// lets it go; then `then()` when `change` answered true. A later check sees the change either
// way, as the worker waits its turn for the state like any check.
template <class Change, class Then>
void change_lock_state(App& app, Change change, Then then) {
  bool follow = false;
  if (app.core->vault_state.try_with([&](LockState& state) { follow = change(state); })) {
    if (follow)
      then();
    return;
  }
  app.runtime.spawn([&app, change = std::move(change), then = std::move(then)]() mutable {
    if (app.core->vault_state.with([&](LockState& state) { return change(state); }))
      then();
  });
}

// What the user's "lock now" does: the data key is forgotten, the wallet session ends and the
// page hears "lock" with "locked". Asked while already locked, `StillTell` does all that again
// and `SayNothing` does nothing.
enum class IfLocked { StillTell, SayNothing };
void lock_for_user(App& app, IfLocked if_locked);

}  // namespace zimo
