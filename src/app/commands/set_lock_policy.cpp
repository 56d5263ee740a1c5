#include "app/commands/set_lock_policy.h"

#include <algorithm>

#include "app/session/after_wipe.h"
#include "app/session/guards.h"
#include "app/session/lock_status.h"
#include "app/session/session_events.h"
#include "app/session/vault_work.h"
#include "lock/policy_seal.h"
#include "lock/secret_rules.h"
#include "lock/vault_json.h"
#include "lock/vault_store.h"

namespace zimo {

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

Reply set_lock_policy(App& app, const Call& call) {
  ZIMO_TRY(secret, secret_arg(call.args, "secret"));
  ZIMO_TRY(raw_policy, call.args.value("policy"));
  auto policy = policy_from_json(raw_policy);
  if (!policy)
    return std::unexpected(call.args.invalid("policy", policy.error()));
  std::optional<SecretString> token_before =
      app.core->vault_state.with([](LockState& s) { return clone_token(s); });

  Keychain& keychain = app.platform.keychain;
  const bool bio = app.core->bio_available;
  ZIMO_TRY(outcome, run_blocking(app, [&] {
             return app.core->vault_state.with([&](LockState& state) {
               return store_policy(keychain, state, secret.view(), *policy, bio, app.now_ms());
             });
           }));
  if (!outcome) {
    if (std::holds_alternative<LockError::Wiped>(outcome.error().kind)) {
      after_wipe(app, std::move(token_before));
      return std::unexpected(std::string(kErrWiped));
    }
    return std::unexpected(lock_error_code(outcome.error()));
  }
  report_lock_method(app);
  emit_lock(app, std::nullopt);
  return lock_status_json(app);
}

}  // namespace zimo
