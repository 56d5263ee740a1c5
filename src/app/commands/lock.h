#pragma once
// The lock commands: the three small ones (main thread) and the registration of all seven.

#include "app/dispatcher.h"

namespace zimo {

// `lock_state`: the `LockStatus`. Main thread.
Reply lock_state(App& app, const Call& call);

// `lock_now`: locks whatever the state (the device token stays), ends a wallet session with
// "locked" and sends "lock" with why "locked". Main thread.
Reply lock_now(App& app, const Call& call);

// `activity`: while unlocked, the user is here now; while locked, nothing. Main thread.
Reply activity(App& app, const Call& call);

// `lock_state`, `lock_now`, `activity`, `lock_setup`, `unlock`, `set_lock_policy`,
// `change_secret`.
void register_lock_commands(CommandTable& table);

}  // namespace zimo
