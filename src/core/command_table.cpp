/*
 * Collects every command into one table, handing the same table to each layer's register function
 * in a fixed order, shell and window commands first, service linking last.
 */
#include "core/command_table.h"

#include "core/explorer.h"
#include "core/geometry.h"
#include "core/prefs_commands.h"
#include "core/quick_menu.h"
#include "core/shell_commands.h"
#include "lock/lock_commands.h"
#include "service/device_link.h"
#include "service/unlink.h"

namespace zimo {

CommandTable build_command_table() {
  CommandTable table;
  register_shell_commands(table);
  register_geometry_commands(table);
  register_prefs_commands(table);
  register_menu_commands(table);
  register_explorer_commands(table);
  register_lock_commands(table);
  register_link_commands(table);
  register_unlink_commands(table);
  return table;
}

}  // namespace zimo
