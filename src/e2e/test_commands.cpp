#include "e2e/test_commands.h"

#include "e2e/e2e_menus.h"
#include "e2e/e2e_page.h"

namespace zimo::linux_shell {

void register_test_commands(CommandTable& table, GtkMenus& menus, WebKitWebView* view) {
  register_e2e_menus_commands(table, menus);
  // Last: it wraps every command registered before it.
  register_e2e_page_commands(table, view);
}

}  // namespace zimo::linux_shell
