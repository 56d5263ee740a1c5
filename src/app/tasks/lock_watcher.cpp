#include "app/tasks/lock_watcher.h"

#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "app/session/lock_status.h"
#include "app/session/session_events.h"
#include "lock/secret_rules.h"

namespace zimo {

LockWatcher::LockWatcher(App& app)
    : app_(app), last_{app.clock().wall_ms(), app.clock().uptime_ms()} {}

void LockWatcher::tick() {
  const ClockReading now{now_ms(app_.clock()), app_.clock().uptime_ms()};
  const std::uint64_t gap = sleep_gap_ms(last_, now);
  last_ = now;

  const WatchedLock lock = app_.core->vault_state.with([](LockState& s) {
    WatchedLock w;
    w.open = s.is_open();
    if (s.vault) {
      w.on_sleep = s.vault->policy.onSleep;
      w.idle_min = s.vault->policy.idleMin;
    }
    w.last_activity = s.last_activity;
    return w;
  });

  const auto wallet = app_.core->wallet_session.with(
      [](std::optional<WalletSession>& s) -> std::optional<WatchedWallet> {
        if (!s)
          return std::nullopt;
        return WatchedWallet{s->expiresAt, s->lastUse};
      });
  if (wallet) {
    if (auto reason = wallet_end_reason(lock.open, *wallet, now.wall))
      wallet_lock(app_, *reason);
  }
  if (!lock.open)
    return;

  // The desktop is asked only when its answer can matter.
  const bool screen_locked = lock.on_sleep && app_.platform.screen_lock.is_locked();
  const auto why = lock_reason(lock, now.wall, gap, screen_locked);
  if (!why)
    return;
  // A lock that happened since the reading above is harmless: locking twice changes nothing.
  // An open session ends on the next tick; a `wallet_open` still under way stores none.
  app_.core->wallet_gen.fetch_add(1);
  app_.core->vault_state.with([](LockState& s) { forget_key(s); });
  emit_lock(app_, std::string(*why));
}

std::expected<void, std::string> start_lock_watcher(App& app) {
  try {
    std::thread([&app, core = app.core] {
      LockWatcher watcher(app);
      for (;;) {
        app.clock().sleep_for(kWatchTick, {});
        try {
          watcher.tick();
        } catch (...) {
          // One bad tick must not end the watcher: the next one decides afresh.
        }
      }
    }).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(fmt::format("unable to start the lock watcher: {}", e.what()));
  }
  return {};
}

}  // namespace zimo
