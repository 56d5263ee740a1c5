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

namespace zimo {

inline constexpr std::chrono::milliseconds kWatchTick{5000};
// A sleep gap must be longer than this to count as the machine having slept.
inline constexpr std::uint64_t kSleepGapMs = 20'000;
// A wallet session unused for longer than this is ended.
inline constexpr std::uint64_t kWalletIdleMaxMs = 119'999;

inline constexpr std::string_view kWhySlept = "the Mac went to sleep";
inline constexpr std::string_view kWhyScreenLocked = "the screen locked";
inline constexpr std::string_view kWhyAway = "you were away";

// Readings of the wall clock and of the uptime clock, which stops while the machine sleeps.
struct ClockReading {
  std::uint64_t wall = 0;
  std::uint64_t uptime = 0;
};

// Time the wall clock moved beyond the uptime clock between two readings: time asleep, or the
// wall clock set forward. Never negative; a wall clock set back gives 0.
std::uint64_t sleep_gap_ms(ClockReading last, ClockReading now);

// What a tick reads of the lock state. Open: a vault is loaded and unlocked.
struct WatchedLock {
  bool open = false;
  bool on_sleep = true;
  std::uint32_t idle_min = 15;
  std::uint64_t last_activity = 0;
};

struct WatchedWallet {
  std::uint64_t expires_at = 0;
  std::uint64_t last_use = 0;
};

// The reason to end an open wallet session, if it must end: "locked" while not open, "idle"
// once it expired or went unused for two minutes.
std::optional<std::string_view> wallet_end_reason(bool open, const WatchedWallet& session,
                                                  std::uint64_t now);

// Why to lock an open state, if at all. `screen_locked` counts only with `on_sleep`.
std::optional<std::string_view> lock_reason(const WatchedLock& lock, std::uint64_t now,
                                            std::uint64_t sleep_gap, bool screen_locked);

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
