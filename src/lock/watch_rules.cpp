/*
 * Pure tick decisions for the lock watcher, each computed from its arguments alone. Every time
 * difference is clamped at zero, so a clock moving back never underflows.
 */
#include "lock/watch_rules.h"

namespace zimo {

std::uint64_t sleep_gap_ms(ClockReading last, ClockReading now) {
  const std::uint64_t wall = now.wall >= last.wall ? now.wall - last.wall : 0;
  if (now.uptime < last.uptime)
    return wall;  // no uptime difference to take away
  const std::uint64_t awake = now.uptime - last.uptime;
  // Wall moved 60000, uptime 15000: gap 45000, above kSleepGapMs.
  return wall > awake ? wall - awake : 0;
}

std::optional<std::string_view> wallet_end_reason(bool open, const WatchedWallet& session,
                                                  std::uint64_t now) {
  if (!open)
    return "locked";
  const std::uint64_t unused = now > session.last_use ? now - session.last_use : 0;
  // last_use 0, now 120000: unused 120000 exceeds 119999, so "idle".
  if (now >= session.expires_at || unused > kWalletIdleMaxMs)
    return "idle";
  return std::nullopt;
}

std::optional<std::string_view> lock_reason(const WatchedLock& lock, std::uint64_t now,
                                            std::uint64_t sleep_gap, bool screen_locked) {
  if (!lock.open)
    return std::nullopt;
  if (lock.on_sleep) {
    if (sleep_gap > kSleepGapMs)
      return kWhySlept;
    if (screen_locked)
      return kWhyScreenLocked;
  }
  const std::uint64_t away = now > lock.last_activity ? now - lock.last_activity : 0;
  // idle_min 0 never locks here; 15 locks after 900000 ms.
  if (lock.idle_min != 0 && away >= std::uint64_t{lock.idle_min} * 60'000)
    return kWhyAway;
  return std::nullopt;
}

}  // namespace zimo
