#pragma once
// The program's command table: every command the page may invoke.

#include "app/dispatcher.h"

namespace zimo {

CommandTable build_command_table();

}  // namespace zimo
