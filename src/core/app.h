#pragma once
// The application handle: what every command, handler, thread and task is given besides `Core`.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/config_dir.h"
#include "core/core.h"
#include "core/runtime.h"
#include "core/tray_items.h"
#include "platform/platform.h"

namespace zimo {

inline constexpr const char* kAppVersion = "0.3.1";
inline constexpr const char* kBundleId = "trade.quillmar.zimo";

struct App;

// Where the lock layer sets the service layer going: the real operations unless a test puts
// recorders in their place, so lock tests run without a stream or a logout on the network. An
// empty one is skipped.
struct Seams {
  std::function<void(App&)> start_alert_stream;
  std::function<void(App&, SecretString token)> server_logout;
};

// The real operations (service/alert_stream.h, service/unlink.h).
Seams service_seams();

struct App {
  std::shared_ptr<Core> core;
  Platform platform;
  Runtime& runtime;
  std::string origin;  // the service origin every request starts with
  Seams seams = service_seams();
  // Filled once by setup when the tray exists; read and written on the main thread only.
  std::optional<TrayItems> tray_items = std::nullopt;
  // Where prefs.json lives; none when no home directory is known. Tests point it elsewhere.
  std::optional<std::filesystem::path> config_dir = app_config_dir();

  WindowShell& shell() { return platform.shell; }
  Clock& clock() { return platform.clock; }
  // Milliseconds since the Unix epoch: stored times and the idle test use the wall clock.
  std::uint64_t now_ms() { return platform.clock.wall_ms(); }
};

}  // namespace zimo
