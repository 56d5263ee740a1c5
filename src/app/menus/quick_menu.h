#pragma once
// The quick menu that a right click on the mascot pops up, built anew from the state of the
// moment, and the commands `quick_menu` and `set_pause`.

#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/dispatcher.h"
#include "platform/menus.h"

namespace zimo {

struct QuickMenuState {
  bool linked = false;
  bool unlocked = false;  // a vault exists and is unlocked
  bool paused = false;
  // The address on the clipboard; looked for only when linked and unlocked.
  std::optional<std::string> address;
};

// The state the quick menu shows now. Reads the clipboard only when linked and unlocked.
// Main thread.
QuickMenuState read_quick_menu_state(App& app);

// The eight entries, in order: "qm_chat", "qm_scan", "qm_pause", "qm_lock", "qm_settings",
// "qm_hide", a separator, "qm_quit".
MenuModel quick_menu_model(const QuickMenuState& state);

// A quick menu event. Acts on ids that begin with "qm_"; ignores every other id. Main thread.
void on_quick_menu(App& app, std::string_view id);

void register_menu_commands(CommandTable& table);

}  // namespace zimo
