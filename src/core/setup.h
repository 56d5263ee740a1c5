#pragma once
// Setup: what runs once the event loop is up and window `main` exists. Main thread, once.

#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "core/app.h"

namespace zimo {

// How long window `main` may stay hidden when the page never says it is ready.
inline constexpr std::chrono::milliseconds kShowMainDelay{4000};

// The parts of setup that other layers and the shell provide. An empty hook is skipped.
struct SetupHooks {
  // Takes the process out of the taskbar and pager (the accessory application of other
  // desktops). Failures are ignored.
  std::function<void()> make_accessory;
  // Starts the alert stream; called only when the device token is in memory.
  std::function<void(App&)> start_alert_stream;
  // Start the lock watcher's thread and the 40 ms click-through test. Each throws
  // std::system_error when its thread cannot be started.
  std::function<void(App&)> start_lock_watcher;
  std::function<void(App&)> start_hit_test;
};

// In order: accessory mode, prefs.json into `prefs`, the tray with its menu (its events go to
// `on_tray_menu`), the alert stream when the device token is in memory, then the lock watcher,
// the hit test and `show_main_later`. Fails when the tray or its menu cannot be built, or a
// thread cannot be started; the shell then ends the process.
std::expected<void, std::string> setup_app(App& app, const SetupHooks& hooks);

// Body of a thread: waits 4 s, then shows window `main` if it exists, whether or not the page
// has said it is ready, and ends. Failures are ignored.
void show_main_later(WindowShell& shell, Clock& clock);

}  // namespace zimo
