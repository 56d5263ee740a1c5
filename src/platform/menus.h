#pragma once
// Native menus as the core sees them: the tray icon with its menu, the quick menu popped up at
// the pointer, and the tray items whose texts change after the tray is built. The core decides
// every item (id, text, enabled state, accelerator); the shell only draws them and reports the
// chosen id.
//
// Menu events: the shell calls `on_tray_menu` (core/tray_menu.h) for the tray's items and
// `on_quick_menu` (core/quick_menu.h) for the quick menu's, with the item's id, on the main
// thread. Ids are unique across both menus, so delivering an event to both handlers is harmless.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zimo {

// One entry of a menu model. A separator has no id and no text.
struct MenuEntry {
  std::string id;
  std::string text;
  bool enabled = true;
  // "CmdOrCtrl+L" form: the command key on macOS, the control key elsewhere; empty for none.
  std::string accelerator;
  bool separator = false;

  static MenuEntry divider() { return MenuEntry{"", "", true, "", true}; }
  bool operator==(const MenuEntry&) const = default;
};

using MenuModel = std::vector<MenuEntry>;

// A native menu item kept after its menu was built, so its text can change later.
class MenuItemHandle {
 public:
  virtual ~MenuItemHandle() = default;

  // Main thread. Fails with the shell's own text (for instance when the item is gone).
  virtual std::expected<void, std::string> set_text(const std::string& text) = 0;
};

// The tray icon as setup asks for it. The picture is the shell's own (carried in the program).
struct TraySpec {
  std::string id;       // "zimo"
  std::string tooltip;  // "Zimo"
  MenuModel menu;       // opened by a left click as well as a right click
};

using MenuItems = std::vector<std::shared_ptr<MenuItemHandle>>;

class Menus {
 public:
  virtual ~Menus() = default;

  // Builds the menu of `spec` with its items in order, decodes the tray picture and puts the
  // icon in the tray, where it stays until the process ends. Events of its items go to
  // `on_event` with the item's id, on the main thread. Answers one handle per entry of the
  // model, in order (null for a separator). A desktop without a tray host is not a failure:
  // the icon is built and simply not shown. Main thread, once. Fails with the shell's own text
  // when an item, the picture or the icon cannot be made.
  virtual std::expected<MenuItems, std::string> build_tray(
      const TraySpec& spec, std::function<void(std::string_view id)> on_event) = 0;

  // Builds a context menu from `model` and pops it up over the window labelled `window` at the
  // mouse pointer; returns once it is shown, not when an item is chosen (the choice arrives as
  // a menu event). Main thread. Fails with the shell's own text when the window is gone or an
  // item cannot be made.
  virtual std::expected<void, std::string> popup_at_pointer(std::string_view window,
                                                            const MenuModel& model) = 0;
};

}  // namespace zimo
