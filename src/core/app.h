#pragma once
// The application handle: what every command, handler, thread and task is given besides `Core`.

#include <functional>
#include <memory>
#include <string>

#include "core/core.h"
#include "core/runtime.h"
#include "platform/platform.h"

namespace zimo {

inline constexpr const char* kAppVersion = "0.3.1";
inline constexpr const char* kBundleId = "trade.quillmar.zimo";

// Operations of later layers that earlier ones call. Each stays empty (a no-op) until the layer
// that owns it is built and fills it in when the application is put together.
struct Seams {
  std::function<void()> start_alert_stream;
  std::function<void(SecretString token)> server_logout;
};

struct App {
  std::shared_ptr<Core> core;
  Platform platform;
  Runtime& runtime;
  std::string origin;  // the service origin every request starts with
  Seams seams;

  WindowShell& shell() { return platform.shell; }
  Clock& clock() { return platform.clock; }
  // Milliseconds since the Unix epoch: stored times and the idle test use the wall clock.
  std::uint64_t now_ms() { return platform.clock.wall_ms(); }
};

}  // namespace zimo
