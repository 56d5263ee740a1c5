#pragma once
// The tray icon's menu: its items and what each does.

#include <string_view>

#include "app/app.h"
#include "platform/menus.h"

namespace zimo {

// "toggle", "pause", "lock", a separator, "quit", with their texts at creation: the model the
// shell builds the tray menu from, once, at setup.
MenuModel tray_menu_model();

// A tray menu event. Acts on "toggle", "pause", "lock" and "quit"; ignores every other id.
// Main thread.
void on_tray_menu(App& app, std::string_view id);

}  // namespace zimo
