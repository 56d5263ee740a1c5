#include "lock/launch.h"

#include <string>
#include <utility>

#include "lock/device_token.h"
#include "lock/keychain_items.h"
#include "lock/policy_seal.h"
#include "lock/secret_rules.h"
#include "lock/vault_store.h"

namespace zimo {

namespace {

// Loads the stored record, if one is stored, and learns whether a token waits in the plain item
// (only when the record holds none, as the linked test reads it); the keychain's error when the
// record cannot be read.
std::expected<void, std::string> take_record(Keychain& keychain, LockState& state) {
  auto record = read_record(keychain);
  if (!record)
    return std::unexpected(std::move(record.error()));
  if (*record)
    state.vault = std::move(**record);
  if (!(state.vault && state.vault->tok)) {
    auto plain = keychain_read(keychain, KeychainItem::DeviceToken);
    state.plain_token = plain && is_device_token(plain->view());
  }
  return {};
}

// Nothing read yet: the cost new records are made with, and the idle clock started now.
LockState fresh_state(std::uint64_t now) {
  LockState state;
  state.last_activity = now;
  state.kdf_default = Kdf{65536, 3, 1};
  return state;
}

}  // namespace

LockState starting_lock_state(std::uint64_t now) {
  LockState state = fresh_state(now);
  state.vault_unread = true;
  state.starting = true;
  return state;
}

LockState load_lock_state(Keychain& keychain, std::uint64_t now) {
  LockState state = fresh_state(now);
  state.vault_unread = !take_record(keychain, state).has_value();

  if (state.vault && !state.vault->policy.onLaunch) {
    if (auto quick = read_quick_key(keychain)) {
      if (policy_mac_ok(*quick, state.vault->policy, state.vault->mac))
        (void)finish_unlock(keychain, state, *quick, now);  // a failure just stays locked
      else
        reset_tampered_policy(keychain, state, *quick);
    }  // the key copy zeroes itself here
  }
  return state;
}

std::expected<void, LockError> retry_vault_read(Keychain& keychain, LockState& state) {
  if (!state.vault_unread)
    return {};
  if (auto taken = take_record(keychain, state); !taken)
    return std::unexpected(LockError::message(std::move(taken.error())));
  state.vault_unread = false;
  state.starting = false;
  return {};
}

}  // namespace zimo
