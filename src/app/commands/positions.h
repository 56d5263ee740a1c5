#pragma once
// The trading questions the page passes through to the service: open positions, hold modes,
// the token scanner and the chain lookup. Each answers the service's reply unchanged.

#include "app/dispatcher.h"

namespace zimo {

// `positions`, `set_hold`, `scan` and `where_is`; all run as tasks.
void register_positions_commands(CommandTable& table);

}  // namespace zimo
