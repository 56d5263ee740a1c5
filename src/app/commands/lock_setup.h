#pragma once
// `lock_setup` {secret, touchId}: the first PIN or passphrase, unlocked at once. Task.

#include "app/dispatcher.h"

namespace zimo {

Reply lock_setup(App& app, const Call& call);

}  // namespace zimo
