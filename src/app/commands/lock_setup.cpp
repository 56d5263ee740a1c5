#include "app/commands/lock_setup.h"

#include "app/session/guards.h"
#include "app/session/lock_status.h"
#include "app/session/session_events.h"
#include "app/session/vault_work.h"
#include "lock/vault_changes.h"

namespace zimo {

Reply lock_setup(App& app, const Call& call) {
  ZIMO_TRY(secret, secret_arg(call.args, "secret"));
  ZIMO_TRY(touch_id, call.args.boolean("touchId"));
  Keychain& keychain = app.platform.keychain;
  const bool bio = app.core->bio_available;
  bool found = false;  // a stored login that this run had not read until now
  ZIMO_TRY(outcome, run_blocking(app, [&] {
             return app.core->vault_state.with([&](LockState& state) {
               const bool had = state.vault.has_value();
               auto created =
                   create_vault(keychain, state, secret.view(), touch_id, bio, app.now_ms());
               found = !created && !had && state.vault.has_value();
               return created;
             });
           }));
  if (!outcome) {
    // The page is on the setup view of a login that exists: the event moves it to the lock.
    if (found)
      emit_lock(app, std::nullopt);
    return std::unexpected(lock_error_code(outcome.error()));
  }

  const bool live = app.core->vault_state.with([](LockState& s) { return s.token.has_value(); });
  if (live) {
    app.tasks.get().start_alert_stream(app);
    report_lock_method(app);
  }
  emit_lock(app, "setup");
  return lock_status_json(app);
}

}  // namespace zimo
