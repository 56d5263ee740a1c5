#pragma once
// `LockStatus`: what the page sees of the lock. The reply of the lock commands, part of
// `AppStatus`, and (with `why`) the payload of the "lock" event.

#include <optional>
#include <string>

#include "app/app.h"
#include "base/json.h"
#include "lock/lock_cell.h"
#include "lock/lock_state.h"
#include "lock/secret_rules.h"

namespace zimo {

// The policy as the page sees it (keys in ascending order).
Json policy_json(const Policy& policy);

// From the lock state's copy as the last change left it, so it never waits for a check under
// way. Threads: any.
Json lock_status_json(App& app);
Json lock_status_json(App& app, const LockView& view);

// Sends "lock": `LockStatus` with `why` (null when none is given).
void emit_lock(App& app, std::optional<std::string> why);

}  // namespace zimo
