#include "core/shell_commands.h"

namespace zimo {

void register_shell_commands(CommandTable& table) {
  // The page calls this once its first layout is done; window `main` was created hidden.
  table.add("ready", RunsOn::Main, [](App& app, const Call&) -> Reply {
    (void)app.shell().show_main();
    return nullptr;
  });

  table.add("link_cancel", RunsOn::Main, [](App& app, const Call&) -> Reply {
    app.core->link_gen.fetch_add(1);
    app.core->pending_link.with([](auto& code) { code.reset(); });
    app.clock().wake();  // a poller asleep between polls ends now
    return nullptr;
  });
}

}  // namespace zimo
