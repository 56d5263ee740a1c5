#include "lock/secret_rules.h"

#include <algorithm>

#include "base/base64.h"
#include "base/utf8.h"
#include "lock/device_token.h"
#include "lock/kdf.h"
#include "lock/keychain_items.h"
#include "lock/policy_seal.h"
#include "lock/sealed_value.h"
#include "lock/vault_store.h"

namespace zimo {
namespace {

constexpr const char* kPassphraseLength = "a passphrase is 8–128 characters";
constexpr const char* kPinLength = "a PIN is 4–8 digits (or use a passphrase of 8+ characters)";
constexpr const char* kPinTooEasy = "that PIN is too easy to guess — avoid 1111 or 1234-style PINs";
constexpr const char* kNoControl = "no control characters, please";

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool all_ascii_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// All digits the same, or each one more (or each one less) than the one before, no wrapping.
bool too_easy(std::string_view pin) {
  bool same = true, up = true, down = true;
  for (std::size_t i = 1; i < pin.size(); ++i) {
    const int step = pin[i] - pin[i - 1];
    same = same && step == 0;
    up = up && step == 1;
    down = down && step == -1;
  }
  return same || up || down;
}

}  // namespace

std::uint64_t wrong_entry_wait_ms(std::uint32_t fails_before) {
  if (fails_before < 3)
    return 0;
  if (fails_before - 3 < WRONG_PIN_DELAYS_MS.size())
    return WRONG_PIN_DELAYS_MS[fails_before - 3];
  return kLastWaitMs;
}

void clamp_backoff(Attempts& attempts, std::uint64_t now) {
  attempts.until = std::min(attempts.until, now + kLastWaitMs);
}

std::uint64_t now_ms(Clock& clock) {
  return clock.wall_ms();
}

std::expected<SecretKind, LockError> validate_secret(std::string_view secret) {
  if (secret.empty())
    return std::unexpected(LockError::message(kPassphraseLength));
  if (all_ascii_digits(secret)) {
    if (secret.size() < 4 || secret.size() > 8)
      return std::unexpected(LockError::message(kPinLength));
    if (too_easy(secret))
      return std::unexpected(LockError::message(kPinTooEasy));
    return SecretKind::Pin;
  }
  std::size_t count = 0;
  bool control = false;
  for (std::size_t i = 0; i < secret.size();) {
    control = is_control(next_scalar(secret, i)) || control;
    ++count;
  }
  if (count < 8 || count > 128)
    return std::unexpected(LockError::message(kPassphraseLength));
  if (control)
    return std::unexpected(LockError::message(kNoControl));
  return SecretKind::Pass;
}

std::expected<Key32, LockError> verify_secret(Keychain& keychain, LockState& state,
                                              std::string_view secret, std::uint64_t now) {
  if (!state.vault)
    return std::unexpected(LockError{LockError::NoVault{}});
  VaultFile& vault = *state.vault;
  clamp_backoff(vault.attempts, now);
  // Before any derivation: an entry during a back-off costs no Argon2id run and counts nothing.
  if (now < vault.attempts.until)
    return std::unexpected(LockError{LockError::Wait{vault.attempts.until - now}});
  auto salt = b64_decode(vault.salt);
  if (!salt || !kdf_within_ceiling(vault.kdf))
    return std::unexpected(LockError::message(std::string(kVaultDamaged)));
  auto secret_key = derive_key(secret, *salt, vault.kdf);
  if (!secret_key)
    return std::unexpected(LockError::message(secret_key.error()));

  auto plain = open_sealed(*secret_key, vault.wdek, kDataKeyLabel);
  if (plain && plain->size() == Key32::size()) {
    Key32 dek;
    std::copy(plain->begin(), plain->end(), dek.bytes.begin());
    if (vault.attempts.fails != 0 || vault.attempts.until != 0) {
      vault.attempts = Attempts{};
      (void)save_vault(keychain, state);  // the next successful write catches up
    }
    return dek;
  }

  // Wrong, also when `wdek` is damaged. 64-bit, so a stored count near the top of its range
  // cannot wrap round to a fresh start.
  const std::uint64_t fails = std::uint64_t{vault.attempts.fails} + 1;
  if (fails >= kMaxFails) {
    wipe_vault(keychain, state);
    return std::unexpected(LockError{LockError::Wiped{}});
  }
  const std::uint64_t wait = wrong_entry_wait_ms(vault.attempts.fails);
  vault.attempts = Attempts{static_cast<std::uint32_t>(fails), now + wait};
  // A count that cannot be stored would be gone after a restart, stretching the ten tries
  // whenever writes fail: the entry is refused with the keychain's error instead, and memory
  // keeps counting it.
  if (auto saved = save_vault(keychain, state); !saved)
    return std::unexpected(LockError::message(saved.error()));
  return std::unexpected(
      LockError{LockError::Wrong{static_cast<std::uint32_t>(kMaxFails - fails), wait}});
}

std::expected<void, LockError> finish_unlock(Keychain& keychain, LockState& state, Key32 dek,
                                             std::uint64_t now) {
  if (!state.vault)
    return std::unexpected(LockError{LockError::NoVault{}});
  if (!policy_mac_ok(dek, state.vault->policy, state.vault->mac))
    reset_tampered_policy(keychain, state, dek);

  if (state.vault->tok) {
    auto plain = open_sealed(dek, *state.vault->tok, kTokenLabel);
    if (!plain)
      return std::unexpected(
          LockError::message("the saved token is damaged — unlink and connect again"));
    std::string_view text(reinterpret_cast<const char*>(plain->data()), plain->size());
    if (!utf8_valid(text))
      return std::unexpected(LockError::message("bad token"));
    // Any other text is dropped without a word and the unlock goes on.
    if (is_device_token(text))
      state.token = SecretString(text);  // the token held before is zeroed by the assignment
  }

  state.dek = dek;  // replaces (and zeroes) a key held before
  state.unlocked = true;
  state.last_activity = now;
  return {};
}

void reset_tampered_policy(Keychain& keychain, LockState& state, const Key32& key) {
  state.tampered = true;
  if (state.vault) {
    state.vault->policy = Policy{};
    state.vault->mac = policy_mac(key, state.vault->policy);
  }
  (void)save_vault(keychain, state);
  (void)sync_quick_key(keychain, state, key);
}

void wipe_vault(Keychain& keychain, LockState& state) {
  // Failures are ignored: the login is gone from memory whatever the keychain does. Only a
  // record known to be deleted settles whether one is stored.
  if (keychain_delete(keychain, KeychainItem::Vault))
    state.vault_unread = false;
  (void)keychain_delete(keychain, KeychainItem::QuickKey);
  if (keychain_delete(keychain, KeychainItem::DeviceToken))
    state.plain_token = false;
  state.vault.reset();
  if (state.token)
    state.token->clear();
  state.token.reset();
  forget_key(state);
}

void forget_key(LockState& state) {
  state.unlocked = false;
  if (state.dek)
    sodium_memzero(state.dek->data(), Key32::size());
  state.dek.reset();
}

}  // namespace zimo
