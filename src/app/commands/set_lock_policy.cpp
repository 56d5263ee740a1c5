/*
 * Parses the requested lock policy and stores it only after the current secret passes the shared
 * secret check. It then reports the lock method, tells the page and answers with the lock status.
 */
#include "app/commands/set_lock_policy.h"

#include "app/session/lock_status.h"
#include "app/session/secret_check.h"
#include "app/session/session_events.h"
#include "lock/vault_changes.h"
#include "lock/vault_json.h"

namespace zimo {

Reply set_lock_policy(App& app, const Call& call) {
  ZIMO_TRY(secret, secret_arg(call.args, "secret"));
  ZIMO_TRY(raw_policy, call.args.value("policy"));
  auto policy = policy_from_json(raw_policy);
  if (!policy)
    return std::unexpected(call.args.invalid("policy", policy.error()));
  const bool bio = app.core->bio_available;
  ZIMO_TRY_VOID(run_secret_check(
      app, OnRefusal::Quiet, [&](Keychain& keychain, LockState& state, std::uint64_t now) {
        return store_policy(keychain, state, secret.view(), *policy, bio, now);
      }));
  // Reached only when the check and the store both succeeded; any refusal has already returned
  // through the macro.
  report_lock_method(app);
  emit_lock(app, std::nullopt);
  return lock_status_json(app);
}

}  // namespace zimo
