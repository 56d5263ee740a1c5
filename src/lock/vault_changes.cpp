#include "lock/vault_changes.h"

#include <algorithm>
#include <optional>

#include "base/base64.h"
#include "lock/device_token.h"
#include "lock/kdf.h"
#include "lock/keychain_items.h"
#include "lock/policy_seal.h"
#include "lock/sealed_value.h"
#include "lock/secret_rules.h"
#include "lock/vault_json.h"
#include "lock/vault_store.h"

namespace zimo {

std::expected<void, LockError> create_vault(Keychain& keychain, LockState& state,
                                            std::string_view secret, bool touch_id,
                                            bool bio_available, std::uint64_t now) {
  if (state.vault)
    return std::unexpected(LockError::message(std::string(kAlreadySet)));
  auto kind = validate_secret(secret);
  if (!kind)
    return std::unexpected(kind.error());

  Policy policy;
  policy.touchId = touch_id && bio_available;  // a wish this machine cannot grant is dropped

  auto salt = random_key();
  if (!salt)
    return std::unexpected(LockError::message(salt.error()));
  auto secret_key = derive_key(secret, salt->bytes, state.kdf_default);
  if (!secret_key)
    return std::unexpected(LockError::message(secret_key.error()));
  auto dek = random_key();
  if (!dek)
    return std::unexpected(LockError::message(dek.error()));

  // Every sealed value is made before anything is stored, so a failing random source leaves
  // the system as it was.
  std::optional<SecretString> plain = keychain_read(keychain, KeychainItem::DeviceToken);
  const bool move_token = plain && is_device_token(plain->view());
  VaultFile vault;
  vault.v = 1;
  vault.kind = *kind;
  vault.salt = b64_encode(salt->bytes);
  vault.kdf = state.kdf_default;
  auto wdek = seal(*secret_key, dek->bytes, kDataKeyLabel);
  if (!wdek)
    return std::unexpected(LockError::message(wdek.error()));
  vault.wdek = std::move(*wdek);
  if (move_token) {
    auto tok = seal(*dek, plain->view(), kTokenLabel);
    if (!tok)
      return std::unexpected(LockError::message(tok.error()));
    vault.tok = std::move(*tok);
  }
  vault.policy = policy;
  vault.mac = policy_mac(*dek, policy);
  vault.attempts = Attempts{};

  state.vault = std::move(vault);
  if (auto saved = save_vault(keychain, state); !saved)
    return std::unexpected(LockError::message(saved.error()));
  if (auto synced = sync_quick_key(keychain, state, *dek); !synced)
    return std::unexpected(LockError::message(synced.error()));
  // Only once the record holding it is stored: a failed write above keeps the plain token.
  if (move_token)
    keychain_delete(keychain, KeychainItem::DeviceToken);
  return finish_unlock(keychain, state, *dek, now);
}

std::expected<void, LockError> rekey_vault(Keychain& keychain, LockState& state,
                                           std::string_view old_secret, std::string_view new_secret,
                                           std::uint64_t now) {
  auto kind = validate_secret(new_secret);
  if (!kind)
    return std::unexpected(kind.error());
  auto dek = verify_secret(keychain, state, old_secret, now);
  if (!dek)
    return std::unexpected(dek.error());

  auto salt = random_key();
  if (!salt)
    return std::unexpected(LockError::message(salt.error()));
  auto secret_key = derive_key(new_secret, salt->bytes, state.kdf_default);
  if (!secret_key)
    return std::unexpected(LockError::message(secret_key.error()));
  auto wdek = seal(*secret_key, dek->bytes, kDataKeyLabel);
  if (!wdek)
    return std::unexpected(LockError::message(wdek.error()));

  // All four together, so the record never holds a salt that does not match its `wdek`.
  VaultFile& vault = *state.vault;
  vault.kind = *kind;
  vault.salt = b64_encode(salt->bytes);
  vault.kdf = state.kdf_default;
  vault.wdek = std::move(*wdek);
  if (auto saved = save_vault(keychain, state); !saved)
    return std::unexpected(LockError::message(saved.error()));
  return {};
}

std::expected<void, LockError> store_policy(Keychain& keychain, LockState& state,
                                            std::string_view secret, const Policy& policy,
                                            bool bio_available, std::uint64_t now) {
  if (std::find(IDLE_CHOICES.begin(), IDLE_CHOICES.end(), policy.idleMin) == IDLE_CHOICES.end())
    return std::unexpected(LockError::message(std::string(kBadIdleChoice)));
  if (policy.touchId && !bio_available)
    return std::unexpected(LockError::message(std::string(kNoTouchId)));

  auto dek = verify_secret(keychain, state, secret, now);
  if (!dek)
    return std::unexpected(dek.error());
  state.vault->policy = policy;
  state.vault->mac = policy_mac(*dek, policy);
  if (auto saved = save_vault(keychain, state); !saved)
    return std::unexpected(LockError::message(saved.error()));
  if (auto synced = sync_quick_key(keychain, state, *dek); !synced)
    return std::unexpected(LockError::message(synced.error()));
  state.tampered = false;
  return {};
}

std::expected<void, LockError> unlock_with_quick_key(Keychain& keychain, LockState& state,
                                                     std::uint64_t now) {
  if (!state.vault || !state.vault->policy.touchId)
    return std::unexpected(LockError{LockError::NeedPin{}});
  std::optional<Key32> quick = read_quick_key(keychain);
  if (!quick)
    return std::unexpected(LockError{LockError::NeedPin{}});
  if (!policy_mac_ok(*quick, state.vault->policy, state.vault->mac)) {
    reset_tampered_policy(keychain, state, *quick);
    return std::unexpected(LockError{LockError::NeedPin{}});
  }
  return finish_unlock(keychain, state, *quick, now);
}

}  // namespace zimo
