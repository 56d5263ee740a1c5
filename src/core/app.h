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

// Operations of later layers that earlier ones call. Each stays empty (a no-op) until the layer
// that owns it is built and fills it in when the application is put together.
struct Seams {
  // The lock and guard layers, for the menus. `is_linked` and `forget_key` are called with the
  // `vault_state` lock held by the caller; the other two take the locks they need.
  std::function<bool(const LockState&)> is_linked;
  std::function<void(LockState&)> forget_key;
  std::function<void(std::string_view reason)> wallet_lock;
  std::function<void(std::optional<std::string> why)> emit_lock;
};

struct App {
  std::shared_ptr<Core> core;
  Platform platform;
  Runtime& runtime;
  std::string origin;  // the service origin every request starts with
  Seams seams;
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
