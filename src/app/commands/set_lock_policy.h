#pragma once
// `set_lock_policy` {secret, policy}: a new lock policy, behind the current secret. Task.

#include "app/dispatcher.h"

namespace zimo {

Reply set_lock_policy(App& app, const Call& call);

}  // namespace zimo
