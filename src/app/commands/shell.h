#pragma once
// The small commands of the shell itself.

#include "app/dispatcher.h"

namespace zimo {

void register_shell_commands(CommandTable& table);

}  // namespace zimo
