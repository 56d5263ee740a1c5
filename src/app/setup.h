#pragma once
// Setup: what runs once the event loop is up and window `main` exists. Main thread, once.

#include <chrono>
#include <expected>
#include <string>

#include "app/app.h"

namespace zimo {

// How long window `main` may stay hidden when the page never says it is ready.
inline constexpr std::chrono::milliseconds kShowMainDelay{4000};

// How often the click-through test runs.
inline constexpr std::chrono::milliseconds kHitTestPeriod{40};

// In order: accessory mode, prefs.json into `prefs`, the tray with its menu (its events go to
// `on_tray_menu`), the start-up read of the keychain on a worker (then the alert stream when the
// device token is in memory), then the lock watcher,
// the hit test and `show_main_later`. Fails when the tray or its menu cannot be built, or a
// thread cannot be started; the shell then ends the process.
std::expected<void, std::string> setup_app(App& app);

// The stored login is read on a worker while start-up is still to read it (else at once); the
// alert stream starts once a token is in memory, and a page that had its status answered before
// the read was done hears "lock" after it. Throws when no worker can be started.
void start_lock_read(App& app);

// Body of a thread: waits 4 s, then shows window `main` if it exists, whether or not the page
// has said it is ready, and ends. Failures are ignored.
void show_main_later(WindowShell& shell, Clock& clock);

}  // namespace zimo
