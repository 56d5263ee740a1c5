#include "lock/vault_changes.h"

#include <algorithm>
#include <optional>
#include <utility>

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
  // Read again under the lock rather than trusting what start-up saw: a login that was out of
  // reach then, or stored since, must not be overwritten, and a keychain that cannot say is
  // refused rather than taken for an empty one.
  auto stored = read_record(keychain);
  if (!stored)
    return std::unexpected(LockError::message(std::move(stored.error())));
  state.vault_unread = false;
  state.starting = false;
  if (*stored) {
    state.vault = std::move(**stored);
    return std::unexpected(LockError::message(std::string(kAlreadySet)));
  }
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
  // the system as it was. A waiting token that cannot be read is not skipped: setup runs once,
  // and the token would never be moved in.
  auto plain = keychain_lookup(keychain, KeychainItem::DeviceToken);
  if (!plain)
    return std::unexpected(LockError::message(std::move(plain.error())));
  const bool move_token = *plain && is_device_token((*plain)->view());
  state.plain_token = move_token;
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
    auto tok = seal(*dek, (*plain)->view(), kTokenLabel);
    if (!tok)
      return std::unexpected(LockError::message(tok.error()));
    vault.tok = std::move(*tok);
  }
  vault.policy = policy;
  vault.mac = policy_mac(*dek, policy);
  vault.attempts = Attempts{};

  // Loaded only once stored: a record that exists in memory alone would read as set up for this
  // run and vanish at the next start.
  if (auto saved = store_record(keychain, vault); !saved)
    return std::unexpected(LockError::message(std::move(saved.error())));
  state.vault = std::move(vault);
  auto synced = sync_quick_key(keychain, state, *dek);
  // Without Touch ID or the launch unlock no key of this login goes into the item: a leftover
  // that will not go is no reason to fail the setup.
  if (!synced && !wants_quick_key(policy))
    synced = {};
  // The stored record holds the token now, so the plain copy goes even when the quick key
  // failed; a copy that will not go is left to the next wipe.
  if (move_token && keychain_delete(keychain, KeychainItem::DeviceToken))
    state.plain_token = false;
  if (!synced)
    return std::unexpected(LockError::message(std::move(synced.error())));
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

  // All four together, so the record never holds a salt that does not match its `wdek`; and
  // loaded only once stored, so a failed write leaves the old secret working in this run as it
  // will after a restart.
  VaultFile next = *state.vault;
  next.kind = *kind;
  next.salt = b64_encode(salt->bytes);
  next.kdf = state.kdf_default;
  next.wdek = std::move(*wdek);
  if (auto saved = store_record(keychain, next); !saved)
    return std::unexpected(LockError::message(std::move(saved.error())));
  state.vault = std::move(next);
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
  VaultFile next = *state.vault;
  next.policy = policy;
  next.mac = policy_mac(*dek, policy);
  if (auto saved = store_record(keychain, next); !saved)
    return std::unexpected(LockError::message(std::move(saved.error())));
  state.vault = std::move(next);
  // The record is stored, so memory follows it even when the quick key cannot.
  if (auto synced = sync_quick_key(keychain, state, *dek); !synced)
    return std::unexpected(LockError::message(std::move(synced.error())));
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
