#pragma once
// Replacing the PIN or passphrase of a stored login.

#include <expected>
#include <string_view>

#include "app/dispatcher.h"
#include "lock/lock_error.h"
#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

// Validates the new secret first (an unacceptable one never counts a wrong entry of the old),
// checks the old one, and seals the same data key under the new secret with a new salt at
// `kdf_default`. The data key stays, so the sealed token, the policy seal and the quick key stay
// valid. A failed write keeps the new values loaded. Neither locks nor unlocks. Blocking; the
// caller holds the `vault_state` lock throughout.
std::expected<void, LockError> rekey_vault(Keychain& keychain, LockState& state,
                                           std::string_view old_secret, std::string_view new_secret,
                                           std::uint64_t now);

// The command `change_secret` {oldSecret, newSecret}. Task. Sends no "lock" event.
Reply change_secret(App& app, const Call& call);

}  // namespace zimo
