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

// The stored record; none when the item is missing or does not read as a record (a new setup may
// then replace it); the keychain's error when it could not be asked, which must never be taken
// for "none".
std::expected<std::optional<VaultFile>, std::string> read_record(Keychain& keychain);

// Writes `vault` as compact JSON to "vault", replacing it whole. The changes of a login write
// their new record with this first and load it only once it is stored, so a failed write leaves
// memory agreeing with the keychain. Errors are the keychain's texts, unchanged.
std::expected<void, std::string> store_record(Keychain& keychain, const VaultFile& vault);

// `store_record` of the loaded record. Without one it writes nothing and succeeds.
std::expected<void, std::string> save_vault(Keychain& keychain, const LockState& state);

// Whether the policy keeps a quick key: Touch ID may unlock, or the launch unlock is wanted.
bool wants_quick_key(const Policy& policy);

// Makes "quick-key" agree with the loaded policy: the base64 of `dek` while `wants_quick_key`,
// else no item. A failed delete is an error too: the data key would stay in the keychain while
// the policy says it is gone.
std::expected<void, std::string> sync_quick_key(Keychain& keychain, const LockState& state,
                                                const Key32& dek);

// The stored quick key when it is canonical base64 of exactly 32 bytes; none otherwise. Not
// trusted until the policy seal checks out under it.
std::optional<Key32> read_quick_key(Keychain& keychain);

}  // namespace zimo
