/*
 * Carries out what the tray and quick menus share: pausing, showing or hiding the main window,
 * locking and quitting. Pause and show or hide also rewrite the tray item texts, through the
 * handles kept by the first remember_tray_items call.
 */
#include "app/menus/menu_actions.h"

#include "app/session/lock_change.h"

namespace zimo {

void remember_tray_items(App& app, TrayItems items) {
  if (!app.tray_items)
    app.tray_items = std::move(items);
}

void apply_pause(App& app, bool on) {
  app.core->paused.exchange(on);
  if (app.tray_items && app.tray_items->pause)
    (void)app.tray_items->pause->set_text(on ? "Resume" : "Pause");
  app.shell().emit("paused", Json(on));
}

void set_main_visible(App& app, bool visible) {
  WindowShell& shell = app.shell();
  if (shell.main_window_exists())
    (void)(visible ? shell.show_main() : shell.hide_main());
  // The text follows `visible`, not whether a window was actually shown or hidden.
  if (app.tray_items && app.tray_items->toggle)
    (void)app.tray_items->toggle->set_text(visible ? "Hide Zimo" : "Show Zimo");
}

void menu_lock_now(App& app) {
  lock_for_user(app, IfLocked::SayNothing);
}

void quit_app(App& app) {
  app.shell().exit(0);
}

}  // namespace zimo
