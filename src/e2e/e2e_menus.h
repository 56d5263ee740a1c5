#pragma once
// Test-build commands for the end-to-end tests of the quick menu, which a WebDriver session
// cannot reach: the items of the menu popped up last, and choosing one as a click would.
// Registered only in the test build.
//
// With ZIMO_E2E_NO_READY set in the environment, `ready` no longer shows the window, so a test
// can see window `main` appear on its own after setup.

#include "app/dispatcher.h"
#include "linux/gtk_menus.h"

namespace zimo::linux_shell {

void register_e2e_menus_commands(CommandTable& table, GtkMenus& menus);

}  // namespace zimo::linux_shell
