/*
 * Serves the small lock commands on the main thread and registers all lock commands. The
 * secret-handling ones run as tasks.
 */
#include "app/commands/lock.h"

#include "app/commands/change_secret.h"
#include "app/commands/lock_setup.h"
#include "app/commands/set_lock_policy.h"
#include "app/commands/unlock.h"
#include "app/session/lock_change.h"
#include "app/session/lock_status.h"

namespace zimo {

Reply lock_state(App& app, const Call&) {
  return lock_status_json(app);
}

Reply lock_now(App& app, const Call&) {
  lock_for_user(app, IfLocked::StillTell);
  return nullptr;
}

Reply activity(App& app, const Call&) {
  const std::uint64_t now = app.now_ms();
  // Only `last_activity` changes, and only while unlocked; while locked the mutator leaves the
  // state as it is.
  change_lock_state(
      app,
      [now](LockState& state) {
        if (state.unlocked)
          state.last_activity = now;
        return false;
      },
      [] {});
  return nullptr;
}

// The four commands that check or change secrets are registered to run as tasks.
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
