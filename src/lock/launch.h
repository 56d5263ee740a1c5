#pragma once
// The lock's part of start-up: the stored record is read, and when its policy does not ask for
// the secret at launch, the quick key unlocks, once the policy seal proves it is the data key.
// Main thread, before `Core` exists.

#include <cstdint>

#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

// A record that does not read is left untouched: the system starts as one without a PIN.
LockState load_lock_state(Keychain& keychain, std::uint64_t now);

}  // namespace zimo
