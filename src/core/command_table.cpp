#include "core/command_table.h"

#include "core/geometry.h"
#include "core/shell_commands.h"

namespace zimo {

CommandTable build_command_table() {
  CommandTable table;
  register_shell_commands(table);
  register_geometry_commands(table);
  return table;
}

}  // namespace zimo
