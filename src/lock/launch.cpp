#include "lock/launch.h"

#include "lock/keychain_items.h"
#include "lock/policy_seal.h"
#include "lock/secret_rules.h"
#include "lock/vault_json.h"
#include "lock/vault_store.h"

namespace zimo {

LockState load_lock_state(Keychain& keychain, std::uint64_t now) {
  LockState state;
  state.last_activity = now;
  state.kdf_default = Kdf{65536, 3, 1};

  if (auto text = keychain_read(keychain, KeychainItem::Vault)) {
    if (auto vault = vault_from_json(text->view()))
      state.vault = std::move(*vault);
  }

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

}  // namespace zimo
