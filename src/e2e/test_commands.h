#pragma once
// The commands only the test build (zimo-e2e) has, for the end-to-end tests.

#include <webkit2/webkit2.h>

#include "app/dispatcher.h"
#include "linux/gtk_menus.h"

namespace zimo::linux_shell {

// Main thread, once the page view exists and before the page loads.
void register_test_commands(CommandTable& table, GtkMenus& menus, WebKitWebView* view);

}  // namespace zimo::linux_shell
