#pragma once
// The three keychain items of the system, all under the service `trade.quillmar.zimo`. Each
// operation opens the item anew; nothing is cached.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/secure.h"
#include "platform/keychain.h"

namespace zimo {

enum class KeychainItem { Vault, QuickKey, DeviceToken };

// "vault", "quick-key", "device-token"
std::string_view keychain_account(KeychainItem item);

// The item's text; none when missing or on any failure.
std::optional<SecretString> keychain_read(Keychain& keychain, KeychainItem item);
// Creates or replaces the item; "keychain unavailable" or "keychain: {}" on failure.
std::expected<void, std::string> keychain_write(Keychain& keychain, KeychainItem item,
                                                std::string_view text);
// Deletes the item; every failure is ignored.
void keychain_delete(Keychain& keychain, KeychainItem item);

}  // namespace zimo
