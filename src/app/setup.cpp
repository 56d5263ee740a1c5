#include "app/setup.h"

#include <fmt/format.h>

#include <system_error>

#include "app/commands/geometry.h"
#include "app/commands/prefs.h"
#include "app/menus/menu_actions.h"
#include "app/menus/tray_menu.h"
#include "app/session/lock_status.h"
#include "app/startup.h"

namespace zimo {

namespace {

std::expected<void, std::string> build_tray(App& app) {
  TraySpec spec{"zimo", "Zimo", tray_menu_model()};
  auto items = app.platform.menus.build_tray(spec, [&app](std::string_view id) {
    // Main thread.
    on_tray_menu(app, id);
  });
  if (!items)
    return std::unexpected(items.error());
  if (items->size() != spec.menu.size())
    return std::unexpected(std::string("the tray menu lost items"));
  TrayItems kept;
  for (std::size_t i = 0; i < spec.menu.size(); ++i) {
    if (spec.menu[i].id == "toggle")
      kept.toggle = (*items)[i];
    else if (spec.menu[i].id == "pause")
      kept.pause = (*items)[i];
  }
  if (!kept.toggle || !kept.pause)
    return std::unexpected(std::string("the tray menu lost items"));
  remember_tray_items(app, std::move(kept));
  return {};
}

std::expected<void, std::string> start_thread(const char* what,
                                              const std::function<void()>& start) {
  try {
    start();
  } catch (const std::system_error& e) {
    return std::unexpected(fmt::format("unable to start the {} thread: {}", what, e.what()));
  }
  return {};
}

}  // namespace

void start_lock_read(App& app) {
  auto finish = [&app] {
    if (read_lock_at_start(*app.core, app.platform))
      app.tasks.get().start_alert_stream(app);
    if (app.core->told_before_start_read.exchange(false))
      emit_lock(app, std::nullopt);
  };
  if (app.core->vault_state.view().starting)
    app.runtime.spawn(finish);
  else
    finish();
}

std::expected<void, std::string> setup_app(App& app) {
  app.shell().make_accessory();
  load_prefs(app);
  if (auto tray = build_tray(app); !tray)
    return tray;

  if (auto read = start_thread("keychain", [&] { start_lock_read(app); }); !read)
    return read;

  if (auto watcher = app.tasks.get().start_lock_watcher(app); !watcher)
    return watcher;
  // Once the shell clips the window's input to the page's rectangles, nothing is left to poll.
  // A shell that could shape its window once can do so for the rest of the run.
  app.shell().run_every(kHitTestPeriod, [&app, tester = HitTester{}]() mutable {
    tester.pass(app);
    return !app.shell().input_shaped();
  });
  // A worker of its own; it holds the shell and the clock, not `Core`.
  return start_thread("show", [&] {
    app.runtime.spawn(
        [&shell = app.shell(), &clock = app.clock()] { show_main_later(shell, clock); });
  });
}

void show_main_later(WindowShell& shell, Clock& clock) {
  (void)clock.sleep_for(kShowMainDelay, {});
  shell.post([&shell] {
    // Main thread.
    if (shell.main_window_exists())
      (void)shell.show_main();
  });
}

}  // namespace zimo
