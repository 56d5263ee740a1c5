#include "app/commands/unlock.h"

#include "app/session/after_wipe.h"
#include "app/session/guards.h"
#include "app/session/lock_status.h"
#include "app/session/vault_work.h"
#include "lock/policy_seal.h"
#include "lock/secret_rules.h"
#include "lock/touch_id.h"
#include "lock/vault_store.h"

namespace zimo {

namespace {

using Outcome = std::expected<void, LockError>;

Outcome need_pin() {
  return std::unexpected(LockError{LockError::NeedPin{}});
}

// The prompt runs without the lock; the state is looked at again once it has answered, since
// the vault or its policy may have changed meanwhile.
Outcome unlock_with_touch_id(App& app) {
  switch (prompt_touch_id_unlock(app)) {
    case TouchIdResult::Failed:
      return std::unexpected(LockError::message(std::string(kTouchIdFailed)));
    case TouchIdResult::UsePin:
      return need_pin();
    case TouchIdResult::Ok:
      break;
  }
  Keychain& keychain = app.platform.keychain;
  return app.core->vault_state.with(
      [&](LockState& state) { return unlock_with_quick_key(keychain, state, app.now_ms()); });
}

bool touch_id_allowed(App& app) {
  return app.core->vault_state.with(
      [](LockState& s) { return s.vault && s.vault->policy.touchId; });
}

}  // namespace

Outcome unlock_with_secret(App& app, std::string_view secret) {
  Keychain& keychain = app.platform.keychain;
  return app.core->vault_state.with([&](LockState& state) -> Outcome {
    const std::uint64_t now = app.now_ms();
    auto dek = verify_secret(keychain, state, secret, now);
    if (!dek)
      return std::unexpected(dek.error());
    return finish_unlock(keychain, state, *dek, now);
  });
}

TouchIdResult prompt_touch_id_unlock(App& app) {
  return touch_id_prompt(app.platform.biometrics, app.clock(), "unlock Zimo");
}

Outcome unlock_with_quick_key(Keychain& keychain, LockState& state, std::uint64_t now) {
  if (!state.vault || !state.vault->policy.touchId)
    return need_pin();
  std::optional<Key32> quick = read_quick_key(keychain);
  if (!quick)
    return need_pin();
  if (!policy_mac_ok(*quick, state.vault->policy, state.vault->mac)) {
    reset_tampered_policy(keychain, state, *quick);
    return need_pin();
  }
  return finish_unlock(keychain, state, *quick, now);
}

Reply unlock(App& app, const Call& call) {
  ZIMO_TRY(secret, secret_or_null_arg(call.args, "secret"));
  std::optional<SecretString> token_before =
      app.core->vault_state.with([](LockState& s) { return clone_token(s); });

  std::expected<Outcome, std::string> outcome;
  if (secret) {
    outcome = run_blocking(app, [&] { return unlock_with_secret(app, secret->view()); });
  } else {
    if (!touch_id_allowed(app))
      return std::unexpected(std::string(kErrNeedPin));
    outcome = run_blocking(app, [&] { return unlock_with_touch_id(app); });
  }
  if (!outcome)
    return std::unexpected(std::move(outcome.error()));

  if (!*outcome) {
    const LockError& error = outcome->error();
    if (std::holds_alternative<LockError::Wiped>(error.kind)) {
      after_wipe(app, std::move(token_before));  // sends its own "lock"
      return std::unexpected(std::string(kErrWiped));
    }
    // The page learns the new back-off state from the event before the error.
    emit_lock(app, std::nullopt);
    return std::unexpected(lock_error_code(error));
  }

  const bool live = app.core->vault_state.with([](LockState& s) { return s.token.has_value(); });
  if (!token_before && live)
    app.tasks.get().start_alert_stream(app);
  emit_lock(app, std::nullopt);
  return lock_status_json(app);
}

}  // namespace zimo
