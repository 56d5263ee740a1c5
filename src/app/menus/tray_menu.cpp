/*
 * Defines the tray menu's entries and maps its clicks onto the shared menu actions, deciding the
 * window toggle from the shell's current window state.
 */
#include "app/menus/tray_menu.h"

#include "app/menus/menu_actions.h"

namespace zimo {

MenuModel tray_menu_model() {
  return {
      {"toggle", "Hide Zimo", true, "", false},          {"pause", "Pause", true, "", false},
      {"lock", "Lock Zimo", true, "CmdOrCtrl+L", false}, MenuEntry::divider(),
      {"quit", "Quit Zimo", true, "CmdOrCtrl+Q", false},
  };
}

void on_tray_menu(App& app, std::string_view id) {
  if (id == "lock") {
    menu_lock_now(app);
  } else if (id == "quit") {
    quit_app(app);
  } else if (id == "pause") {
    apply_pause(app, !app.core->paused.load());
  } else if (id == "toggle") {
    WindowShell& shell = app.shell();
    // No window counts as visible: the toggle then offers "Show Zimo".
    bool hidden = shell.main_window_exists() && !shell.main_window_visible();
    // Example: a visible window gives `hidden` false, so it is hidden; a hidden one is shown.
    set_main_visible(app, hidden);
  }
}

}  // namespace zimo
