#include "app/commands/unlock.h"

#include "app/session/lock_status.h"
#include "app/session/secret_check.h"
#include "lock/secret_rules.h"
#include "lock/touch_id.h"
#include "lock/vault_changes.h"

namespace zimo {

namespace {

using Outcome = std::expected<void, std::string>;

// Checks the secret (counting a wrong entry, wiping on the tenth) and unlocks with the data key
// it opens.
Outcome unlock_with_secret(App& app, std::string_view secret) {
  return run_secret_check(app, OnRefusal::EmitLock,
                          [&](Keychain& keychain, LockState& state,
                              std::uint64_t now) -> std::expected<void, LockError> {
                            auto dek = verify_secret(keychain, state, secret, now);
                            if (!dek)
                              return std::unexpected(dek.error());
                            return finish_unlock(keychain, state, *dek, now);
                          });
}

// The prompt runs without the lock; the state is looked at again once it has answered, since
// the vault or its policy may have changed meanwhile.
Outcome unlock_with_touch_id(App& app) {
  bool allowed =
      app.core->vault_state.with([](LockState& s) { return s.vault && s.vault->policy.touchId; });
  if (!allowed)
    return std::unexpected(std::string(kErrNeedPin));
  ZIMO_TRY(answer, run_blocking(app, [&] {
             return touch_id_prompt(app.platform.biometrics, app.clock(), "unlock Zimo");
           }));
  if (answer != TouchIdResult::Ok) {
    LockError refused = answer == TouchIdResult::Failed
                            ? LockError::message(std::string(kTouchIdFailed))
                            : LockError{LockError::NeedPin{}};
    return std::unexpected(settle_refused_check(app, std::nullopt, refused, OnRefusal::EmitLock));
  }
  return run_secret_check(app, OnRefusal::EmitLock,
                          [](Keychain& keychain, LockState& state, std::uint64_t now) {
                            return unlock_with_quick_key(keychain, state, now);
                          });
}

}  // namespace

Reply unlock(App& app, const Call& call) {
  ZIMO_TRY(secret, secret_or_null_arg(call.args, "secret"));
  const bool had_token =
      app.core->vault_state.with([](LockState& s) { return s.token.has_value(); });
  ZIMO_TRY_VOID(secret ? unlock_with_secret(app, secret->view()) : unlock_with_touch_id(app));

  const bool live = app.core->vault_state.with([](LockState& s) { return s.token.has_value(); });
  if (!had_token && live)
    app.tasks.get().start_alert_stream(app);
  emit_lock(app, std::nullopt);
  return lock_status_json(app);
}

}  // namespace zimo
