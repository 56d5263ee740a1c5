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

// The item's text, none when it is missing, or the keychain's error text when it cannot answer.
KeychainRead keychain_lookup(Keychain& keychain, KeychainItem item);
// For the readers to whom a failure and a missing item mean the same (the quick key, the linked
// test): the item's text, none when missing or on any failure.
std::optional<SecretString> keychain_read(Keychain& keychain, KeychainItem item);
// Creates or replaces the item; "keychain unavailable" or "keychain: {}" on failure.
std::expected<void, std::string> keychain_write(Keychain& keychain, KeychainItem item,
                                                std::string_view text);
// Deletes the item; a missing item is no error. Callers that go on whatever happens say so.
[[nodiscard]] std::expected<void, std::string> keychain_delete(Keychain& keychain,
                                                               KeychainItem item);

}  // namespace zimo
