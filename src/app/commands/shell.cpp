#include "app/commands/shell.h"

#include "app/commands/link.h"
#include "app/session/guards.h"
#include "app/session/lock_status.h"
#include "app/session/session_events.h"
#include "app/startup.h"
#include "base/identity.h"

namespace zimo {

void register_shell_commands(CommandTable& table) {
  // Answered from the lock state's copy, never from the keychain or a check under way. The
  // first status may come before the start-up read is done: it waits for it a little, and
  // when that is not enough the page hears "lock" once the read is done. Later ones answer at
  // once, since that event is owed to the page already and the main thread must not stall again.
  table.add("status", RunsOn::Main, [](App& app, const Call&) -> Reply {
    const bool first = !app.core->status_asked.exchange(true);
    LockView view = first ? app.core->vault_state.wait_view(
                                kStartReadWait, [](const LockView& v) { return !v.starting; })
                          : app.core->vault_state.view();
    if (view.starting) {
      // Said before the view is read again: a read that ends just now is either seen here or
      // followed by the event.
      app.core->told_before_start_read.store(true);
      view = app.core->vault_state.view();
    }
    Json lock = lock_status_json(app, view);
    Json prefs = app.core->prefs.with([](Prefs& p) {
      return Json{{"calls", p.calls}, {"clipboard", p.clipboard}};
    });
    return Json{
        {"ai", app.core->ai_calls.load()},
        {"linked", view.linked},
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
