#pragma once
// The lock watcher: locks when the machine has slept or its screen is locked (policy `onSleep`)
// and after `idleMin` minutes without activity, and ends a wallet step-up session that expired,
// went unused for two minutes or outlived the unlocked state. One tick every 5 s on a thread of
// its own. Each tick decides only from what it reads (both clocks, the lock state, the wallet
// session, the screen-locked flag), so tests run ticks without the thread or real time.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "lock/watch_rules.h"

namespace zimo {

inline constexpr std::chrono::milliseconds kWatchTick{5000};
class LockWatcher {
 public:
  // Takes the first clock readings: the start of the first tick.
  explicit LockWatcher(App& app);

  // One tick, without its sleep. Takes `vault_state`, then `wallet_session`, never both.
  void tick();

 private:
  App& app_;
  ClockReading last_;
};

// Starts the watcher's thread for the life of the process. `app` must outlive it. Fails only
// when the thread cannot be started.
std::expected<void, std::string> start_lock_watcher(App& app);

}  // namespace zimo
