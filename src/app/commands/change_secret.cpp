/*
 * Handles change_secret: reads oldSecret and newSecret, rekeys the vault through run_secret_check
 * with quiet refusal, then reports the lock method and replies with the lock status.
 */
#include "app/commands/change_secret.h"

#include "app/session/lock_status.h"
#include "app/session/secret_check.h"
#include "app/session/session_events.h"
#include "lock/vault_changes.h"

namespace zimo {

Reply change_secret(App& app, const Call& call) {
  ZIMO_TRY(old_secret, secret_arg(call.args, "oldSecret"));
  ZIMO_TRY(new_secret, secret_arg(call.args, "newSecret"));
  ZIMO_TRY_VOID(run_secret_check(
      app, OnRefusal::Quiet, [&](Keychain& keychain, LockState& state, std::uint64_t now) {
        return rekey_vault(keychain, state, old_secret.view(), new_secret.view(), now);
      }));
  report_lock_method(app);
  return lock_status_json(app);
}

}  // namespace zimo
