#pragma once
// The shell's part of setup: the accessory mode and the click-through test's timer.

#include "core/setup.h"

namespace zimo::linux_shell {

// `make_accessory` and `start_hit_test`; the other hooks stay empty for the caller to fill.
SetupHooks linux_setup_hooks();

}  // namespace zimo::linux_shell
