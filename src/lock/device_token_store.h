#pragma once
// Keeping a device token that the service handed out.

#include <expected>
#include <string>

#include "base/secure.h"
#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

// Seals `token` into the vault under `dek` and keeps it in memory. Called with the lock of
// `vault_state` held. Errors: "bad token", "set a PIN first", or the keychain's text; on an error
// the lock state is as it was.
std::expected<void, std::string> store_device_token(Keychain& keychain, LockState& state,
                                                    const SecretString& token, const Key32& dek);

}  // namespace zimo
