#pragma once
// What the lock watcher decides at each tick, from its readings alone: whether the machine slept,
// whether to lock, whether to end a wallet session. Pure, so tests run ticks without a thread
// or real time.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zimo {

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

}  // namespace zimo
