#pragma once
// Keeping the keychain in step with the lock state: the record in the item "vault" and the
// quick key in "quick-key". Callers hold the lock of `vault_state`, so writes are serialized and
// the stored record matches the loaded one after every successful write.

#include <expected>
#include <optional>
#include <string>

#include "base/secure.h"
#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

// Writes the loaded record as compact JSON to "vault", replacing it whole. Without a loaded
// record it writes nothing and succeeds. Errors are the keychain's texts, unchanged.
std::expected<void, std::string> save_vault(Keychain& keychain, const LockState& state);

// Makes "quick-key" agree with the loaded policy: the base64 of `dek` while the policy has
// `touchId` on or `onLaunch` off, else no item.
std::expected<void, std::string> sync_quick_key(Keychain& keychain, const LockState& state,
                                                const Key32& dek);

// The stored quick key when it is canonical base64 of exactly 32 bytes; none otherwise. Not
// trusted until the policy seal checks out under it.
std::optional<Key32> read_quick_key(Keychain& keychain);

}  // namespace zimo
