#pragma once
// The lock's part of start-up: the stored record is read, and when its policy does not ask for
// the secret at launch, the quick key unlocks, once the policy seal proves it is the data key.
// A worker at start-up, holding the state (the main thread reads its copy meanwhile).

#include <cstdint>
#include <expected>

#include "lock/lock_error.h"
#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

// A record that does not read is left untouched: the system starts as one without a PIN. A
// keychain that cannot be read leaves `vault_unread` set instead, so no setup is offered over a
// login that is only out of reach.
LockState load_lock_state(Keychain& keychain, std::uint64_t now);

// The state `Core` starts with while the start-up read has not run: nothing known, so neither
// set up nor open, and a check reads the record itself.
LockState starting_lock_state(std::uint64_t now);

// Before a secret is checked, with the `vault_state` lock held: while start-up could not read the
// record, reads it again. Fails with the keychain's error while it still cannot; afterwards the
// state knows whether a login is stored.
std::expected<void, LockError> retry_vault_read(Keychain& keychain, LockState& state);

}  // namespace zimo
