/*
 * Maps each item to its account name under the bundle's service and forwards reads, writes and
 * deletes to the keychain with that pair, while keychain_read folds a keychain error into the
 * missing case.
 */
#include "lock/keychain_items.h"

#include <utility>

#include "base/identity.h"

namespace zimo {

std::string_view keychain_account(KeychainItem item) {
  switch (item) {
    case KeychainItem::Vault:
      return "vault";
    case KeychainItem::QuickKey:
      return "quick-key";
    case KeychainItem::DeviceToken:
      return "device-token";
  }
  // Reached only for a value outside the three cases, which falls back to the vault's account.
  return "vault";
}

KeychainRead keychain_lookup(Keychain& keychain, KeychainItem item) {
  return keychain.read(kBundleId, keychain_account(item));
}

std::optional<SecretString> keychain_read(Keychain& keychain, KeychainItem item) {
  auto read = keychain_lookup(keychain, item);
  if (!read)
    return std::nullopt;
  // A missing item passes through as an empty optional.
  return std::move(*read);
}

std::expected<void, std::string> keychain_write(Keychain& keychain, KeychainItem item,
                                                std::string_view text) {
  return keychain.write(kBundleId, keychain_account(item), text);
}

std::expected<void, std::string> keychain_delete(Keychain& keychain, KeychainItem item) {
  return keychain.remove(kBundleId, keychain_account(item));
}

}  // namespace zimo
