#include "app/commands/shell.h"

#include "app/commands/link.h"
#include "app/session/guards.h"
#include "app/session/lock_status.h"
#include "app/session/session_events.h"
#include "base/identity.h"

namespace zimo {

void register_shell_commands(CommandTable& table) {
  // The values are read one after the other, not as one snapshot. The linked test may read
  // the keychain here, on the main thread, only when no token is in memory or the vault.
  table.add("status", RunsOn::Main, [](App& app, const Call&) -> Reply {
    Keychain& keychain = app.platform.keychain;
    bool linked =
        app.core->vault_state.with([&](LockState& state) { return is_linked(state, keychain); });
    Json lock = lock_status_json(app);
    Json prefs = app.core->prefs.with([](Prefs& p) {
      return Json{{"calls", p.calls}, {"clipboard", p.clipboard}};
    });
    return Json{
        {"ai", app.core->ai_calls.load()},
        {"linked", linked},
        {"lock", std::move(lock)},
        {"origin", app.origin},
        {"paused", app.core->paused.load()},
        {"prefs", std::move(prefs)},
        {"version", std::string(kAppVersion)},
    };
  });

  // The page calls this once its first layout is done; window `main` was created hidden.
  table.add("ready", RunsOn::Main, [](App& app, const Call&) -> Reply {
    (void)app.shell().show_main();
    return nullptr;
  });

  table.add("link_cancel", RunsOn::Main, [](App& app, const Call&) -> Reply {
    cancel_link(app);
    return nullptr;
  });

  table.add("wallet_close", RunsOn::Main, [](App& app, const Call&) -> Reply {
    wallet_lock(app, "closed");
    return nullptr;
  });
}

}  // namespace zimo
