/*
 * Moves the record and the quick key between the keychain and the lock state. read_record keeps a
 * keychain error apart from a missing or unreadable record; save_vault and sync_quick_key both
 * work from the record loaded in the state.
 */
#include "lock/vault_store.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/base64.h"
#include "lock/keychain_items.h"
#include "lock/vault_json.h"

namespace zimo {

std::expected<std::optional<VaultFile>, std::string> read_record(Keychain& keychain) {
  auto text = keychain_lookup(keychain, KeychainItem::Vault);
  if (!text)
    return std::unexpected(std::move(text.error()));
  if (!*text)
    return std::optional<VaultFile>{};
  auto vault = vault_from_json((*text)->view());
  // An unreadable record counts as none, like a missing item; its parse error is dropped.
  if (!vault)
    return std::optional<VaultFile>{};
  return std::optional<VaultFile>{std::move(*vault)};
}

std::expected<void, std::string> store_record(Keychain& keychain, const VaultFile& vault) {
  return keychain_write(keychain, KeychainItem::Vault, vault_to_json(vault));
}

std::expected<void, std::string> save_vault(Keychain& keychain, const LockState& state) {
  if (!state.vault)
    return {};
  return store_record(keychain, *state.vault);
}

bool wants_quick_key(const Policy& policy) {
  return policy.touchId || !policy.onLaunch;
}

std::expected<void, std::string> sync_quick_key(Keychain& keychain, const LockState& state,
                                                const Key32& dek) {
  if (state.vault && wants_quick_key(state.vault->policy)) {
    // Encoded on the stack and zeroed after the write: this text is the data key itself.
    std::array<char, 45> text{};
    sodium_bin2base64(text.data(), text.size(), dek.data(), dek.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    auto written = keychain_write(keychain, KeychainItem::QuickKey,
                                  std::string_view(text.data(), text.size() - 1));
    sodium_memzero(text.data(), text.size());
    return written;
  }
  // Reached both with no record loaded and with a policy that wants no quick key.
  return keychain_delete(keychain, KeychainItem::QuickKey);
}

std::optional<Key32> read_quick_key(Keychain& keychain) {
  auto text = keychain_read(keychain, KeychainItem::QuickKey);
  if (!text)
    return std::nullopt;
  auto raw = b64_decode(text->view());
  // Decoded bytes must be exactly Key32's size; any other length reads as none.
  if (!raw || raw->size() != Key32::size())
    return std::nullopt;
  Key32 key;
  std::copy(raw->begin(), raw->end(), key.bytes.begin());
  return key;
}

}  // namespace zimo
