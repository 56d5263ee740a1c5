#include "lock/vault_store.h"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "base/base64.h"
#include "lock/keychain_items.h"
#include "lock/vault_json.h"

namespace zimo {

std::expected<void, std::string> save_vault(Keychain& keychain, const LockState& state) {
  if (!state.vault)
    return {};
  return keychain_write(keychain, KeychainItem::Vault, vault_to_json(*state.vault));
}

std::expected<void, std::string> sync_quick_key(Keychain& keychain, const LockState& state,
                                                const Key32& dek) {
  if (state.vault && (state.vault->policy.touchId || !state.vault->policy.onLaunch)) {
    // Encoded on the stack and zeroed after the write: this text is the data key itself.
    std::array<char, 45> text{};
    sodium_bin2base64(text.data(), text.size(), dek.data(), dek.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    auto written = keychain_write(keychain, KeychainItem::QuickKey,
                                  std::string_view(text.data(), text.size() - 1));
    sodium_memzero(text.data(), text.size());
    return written;
  }
  keychain_delete(keychain, KeychainItem::QuickKey);
  return {};
}

std::optional<Key32> read_quick_key(Keychain& keychain) {
  auto text = keychain_read(keychain, KeychainItem::QuickKey);
  if (!text)
    return std::nullopt;
  auto raw = b64_decode(text->view());
  if (!raw || raw->size() != Key32::size())
    return std::nullopt;
  Key32 key;
  std::copy(raw->begin(), raw->end(), key.bytes.begin());
  return key;
}

}  // namespace zimo
