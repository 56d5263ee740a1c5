#pragma once
// The application handle: what every command, handler, thread and task is given besides `Core`.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core.h"
#include "app/menus/tray_items.h"
#include "app/tasks/background.h"
#include "base/runtime.h"
#include "platform/platform.h"

namespace zimo {

struct App {
  std::shared_ptr<Core> core;
  Platform platform;
  Runtime& runtime;
  std::string origin;  // the service origin every request starts with
  // The alert stream, the logout of a wiped login and the lock watcher's thread. Never null;
  // tests put a recorder in its place.
  std::reference_wrapper<BackgroundTasks> tasks = service_tasks();
  // Filled once by setup when the tray exists; read and written on the main thread only.
  std::optional<TrayItems> tray_items = std::nullopt;
  // Where prefs.json lives; none when no home directory is known (the shell sets it).
  std::optional<std::filesystem::path> config_dir = std::nullopt;

  WindowShell& shell() { return platform.shell; }
  Clock& clock() { return platform.clock; }
  // Milliseconds since the Unix epoch: stored times and the idle test use the wall clock.
  std::uint64_t now_ms() { return platform.clock.wall_ms(); }
};

}  // namespace zimo
