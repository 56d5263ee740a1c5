/*
 * Assembles the table of commands the page may invoke by handing one fresh CommandTable to each
 * group's register function in turn. Each group adds its own commands. The filled table is
 * returned by value, so every call builds a separate table.
 */
#include "app/command_table.h"

#include "app/commands/chat.h"
#include "app/commands/clipboard.h"
#include "app/commands/explorer.h"
#include "app/commands/geometry.h"
#include "app/commands/link.h"
#include "app/commands/lock.h"
#include "app/commands/positions.h"
#include "app/commands/prefs.h"
#include "app/commands/proposals.h"
#include "app/commands/shell.h"
#include "app/commands/unlink.h"
#include "app/commands/wallet.h"
#include "app/menus/quick_menu.h"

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
  register_positions_commands(table);
  register_clipboard_commands(table);
  register_wallet_commands(table);
  register_chat_commands(table);
  register_proposal_commands(table);
  return table;
}

}  // namespace zimo
