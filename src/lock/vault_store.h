#pragma once
// Writing the vault record to the keychain.

#include <expected>
#include <string>

#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

// The record as compact JSON, keys in the record's own order (v, kind, salt, kdf, wdek, tok,
// policy, mac, attempts).
std::string vault_to_json(const VaultFile& vault);

// Writes the loaded record to the item "vault"; without a loaded record it writes nothing and
// succeeds. Errors are the keychain's texts, unchanged. The caller holds the `vault_state` lock.
std::expected<void, std::string> save_vault(Keychain& keychain, const LockState& state);

}  // namespace zimo
