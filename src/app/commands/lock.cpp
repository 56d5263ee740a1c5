#include "app/commands/lock.h"

#include "app/commands/change_secret.h"
#include "app/commands/lock_setup.h"
#include "app/commands/set_lock_policy.h"
#include "app/commands/unlock.h"
#include "app/session/lock_status.h"
#include "app/session/session_events.h"
#include "lock/secret_rules.h"

namespace zimo {

Reply lock_state(App& app, const Call&) {
  return lock_status_json(app);
}

Reply lock_now(App& app, const Call&) {
  app.core->vault_state.with([](LockState& state) { forget_key(state); });
  wallet_lock(app, "locked");
  emit_lock(app, "locked");
  return nullptr;
}

Reply activity(App& app, const Call&) {
  app.core->vault_state.with([&](LockState& state) {
    if (state.unlocked)
      state.last_activity = app.now_ms();
  });
  return nullptr;
}

void register_lock_commands(CommandTable& table) {
  table.add("lock_state", RunsOn::Main, lock_state);
  table.add("lock_now", RunsOn::Main, lock_now);
  table.add("activity", RunsOn::Main, activity);
  table.add("lock_setup", RunsOn::Task, lock_setup);
  table.add("unlock", RunsOn::Task, unlock);
  table.add("set_lock_policy", RunsOn::Task, set_lock_policy);
  table.add("change_secret", RunsOn::Task, change_secret);
}

}  // namespace zimo
