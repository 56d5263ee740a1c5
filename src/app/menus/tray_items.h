#pragma once
// The tray menu's two items whose texts change while the app runs.

#include <memory>

#include "platform/menus.h"

namespace zimo {

struct TrayItems {
  std::shared_ptr<MenuItemHandle> toggle;  // "Hide Zimo" / "Show Zimo"
  std::shared_ptr<MenuItemHandle> pause;   // "Pause" / "Resume"
};

}  // namespace zimo
