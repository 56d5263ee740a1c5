#pragma once
// The application handle: what every command, handler, thread and task is given besides `Core`.

#include <memory>
#include <string>

#include "core/core.h"
#include "core/runtime.h"
#include "platform/platform.h"

namespace zimo {

inline constexpr const char* kAppVersion = "0.3.1";
inline constexpr const char* kBundleId = "trade.quillmar.zimo";

struct App {
  std::shared_ptr<Core> core;
  Platform platform;
  Runtime& runtime;
  std::string origin;  // the service origin every request starts with

  WindowShell& shell() { return platform.shell; }
  Clock& clock() { return platform.clock; }
};

}  // namespace zimo
