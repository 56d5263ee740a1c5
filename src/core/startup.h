#pragma once
// The core's part of start-up: everything the page can observe at its first `status` is settled
// here, before the event loop starts. Main thread.

#include <memory>

#include "core/core.h"
#include "platform/platform.h"

namespace zimo {

std::shared_ptr<Core> build_core(Platform& platform);

}  // namespace zimo
