// The lock watcher's ticks on a fake clock: sleep gaps, the screen lock, idleness and the end
// of wallet sessions. No thread and no real time: each test moves the clocks and ticks.

#include <gtest/gtest.h>

#include "app/tasks/lock_watcher.h"
#include "lock_fixture.h"

namespace zimo {
namespace {

using test::key_filled;
using test::kPin;
using test::LockApp;
using test::make_vault;

TEST(SleepGap, WallClockBeyondUptime) {
  struct Case {
    ClockReading last, now;
    std::uint64_t gap;
  } cases[] = {
      {{1000, 50}, {6000, 5050}, 0},             // awake
      {{1000, 50}, {36000, 5050}, 30000},        // asleep for 30 s
      {{1000, 50}, {66000, 5050}, 60000},        // wall clock set forward a minute
      {{100000, 50}, {45000, 5050}, 0},          // wall clock set back
      {{1000, 50}, {3000, 5050}, 0},             // uptime ran faster: never negative
      {{1000, 9000}, {26000, 50}, 25000},        // no uptime difference: the wall time alone
      {{1000, 50}, {26000, 5050}, kSleepGapMs},  // exactly the limit
  };
  for (const Case& c : cases)
    EXPECT_EQ(sleep_gap_ms(c.last, c.now), c.gap) << c.now.wall << " " << c.now.uptime;
}

TEST(LockReason, Table) {
  const std::uint64_t now = 10'000'000;
  struct Case {
    bool open, on_sleep;
    std::uint32_t idle_min;
    std::uint64_t away, gap;
    bool screen;
    std::optional<std::string_view> why;
  } cases[] = {
      {true, true, 15, 0, 20'000, false, std::nullopt},
      {true, true, 15, 0, 20'001, false, kWhySlept},
      {true, true, 15, 0, 30'000, true, kWhySlept},  // the gap wins over the screen
      {true, true, 15, 0, 0, true, kWhyScreenLocked},
      {true, false, 15, 0, 60'000, true, std::nullopt},  // onSleep off ignores both
      {true, true, 15, 899'999, 0, false, std::nullopt},
      {true, true, 15, 900'000, 0, false, kWhyAway},
      {true, false, 15, 900'000, 0, false, kWhyAway},
      {true, true, 0, 9'000'000, 0, false, std::nullopt},  // idle lock off
      {true, true, 5, 299'999, 0, false, std::nullopt},
      {true, true, 5, 300'000, 0, false, kWhyAway},
      {false, true, 15, 9'000'000, 60'000, true, std::nullopt},  // locked: nothing to lock
  };
  for (const Case& c : cases) {
    WatchedLock lock{c.open, c.on_sleep, c.idle_min, now - c.away};
    EXPECT_EQ(lock_reason(lock, now, c.gap, c.screen), c.why)
        << c.open << c.on_sleep << " " << c.idle_min << " " << c.away << " " << c.gap;
  }
  // Activity stamped after now (the clock went back) counts as just now.
  EXPECT_EQ(lock_reason(WatchedLock{true, false, 15, now + 5}, now, 0, false), std::nullopt);
}

TEST(WalletEndReason, Table) {
  const std::uint64_t now = 5'000'000;
  struct Case {
    bool open;
    std::uint64_t expires_at, last_use;
    std::optional<std::string_view> reason;
  } cases[] = {
      {true, now + 1, now - 119'999, std::nullopt},
      {true, now + 1, now - 120'000, "idle"},
      {true, now, now, "idle"},  // expired
      {true, now + 1, now + 50, std::nullopt},
      {false, now + 100'000, now, "locked"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wallet_end_reason(c.open, WatchedWallet{c.expires_at, c.last_use}, now), c.reason)
        << c.open << " " << c.expires_at - now << " " << now - c.last_use;
}

// An unlocked login with its last activity now, and a watcher that has taken its first
// readings.
struct WatchedApp : LockApp {
  explicit WatchedApp(Policy policy = {}) {
    install(make_vault(kPin, key_filled(1), policy), key_filled(1));
    lock([&](LockState& s) { s.last_activity = clock.wall_ms(); });
  }
  // Five seconds pass (awake), plus `asleep` ms of wall time only, then one tick.
  void tick(std::uint64_t asleep = 0) {
    clock.advance(5000);
    clock.wall += asleep;
    watcher.tick();
  }
  std::vector<std::string> whys() {
    std::vector<std::string> out;
    for (const Json& e : lock_events())
      out.push_back(e["why"].get<std::string>());
    return out;
  }
  void open_wallet(std::uint64_t expires_in, std::uint64_t unused_for) {
    const std::uint64_t now = clock.wall_ms();
    core().wallet_session.with([&](auto& w) {
      w = WalletSession{SecretString("step-up"), now + expires_in, now - unused_for};
    });
  }
  bool wallet_open() {
    return core().wallet_session.with([](auto& w) { return w.has_value(); });
  }

  LockWatcher watcher{*app};
};

TEST(LockWatcherTick, SleepAndClockChanges) {
  {
    WatchedApp t;
    t.tick();
    t.tick(20'000);  // a gap of exactly 20 s does not count
    EXPECT_TRUE(t.unlocked());
    t.tick(30'000);
    EXPECT_FALSE(t.unlocked());
    EXPECT_FALSE(t.has_dek());
    EXPECT_EQ(t.whys(), std::vector<std::string>{"the Mac went to sleep"});
    t.tick(60'000);  // locked already: nothing more
    EXPECT_EQ(t.lock_events().size(), 1u);
  }
  {
    WatchedApp t;
    t.clock.wall -= 60'000;  // set back: never a sleep
    t.tick();
    t.tick();
    EXPECT_TRUE(t.unlocked());
    t.clock.wall += 60'000;  // set forward a minute while awake
    t.tick();
    EXPECT_EQ(t.whys(), std::vector<std::string>{"the Mac went to sleep"});
  }
  {
    Policy p;
    p.onSleep = false;
    WatchedApp t(p);
    t.screen_lock.locked = true;
    t.tick(60'000);
    t.tick();
    EXPECT_TRUE(t.unlocked());
    EXPECT_EQ(t.screen_lock.reads, 0);  // the desktop is not asked when its answer is ignored
  }
}

TEST(LockWatcherTick, ScreenLockAndIdleness) {
  WatchedApp t;
  t.tick();
  EXPECT_EQ(t.screen_lock.reads, 1);
  t.screen_lock.locked = true;
  t.tick();
  EXPECT_EQ(t.whys(), std::vector<std::string>{"the screen locked"});
  t.tick();
  EXPECT_EQ(t.screen_lock.reads, 2);  // not asked while locked

  WatchedApp idle;
  idle.lock([&](LockState& s) { s.last_activity = idle.clock.wall_ms() + 5000 - 899'999; });
  idle.tick();
  EXPECT_TRUE(idle.unlocked());
  idle.lock([&](LockState& s) { s.last_activity = idle.clock.wall_ms() + 5000 - 900'000; });
  idle.tick();
  EXPECT_EQ(idle.whys(), std::vector<std::string>{"you were away"});

  Policy off;
  off.idleMin = 0;
  WatchedApp never(off);
  never.clock.advance(10'000'000);
  never.tick();
  EXPECT_TRUE(never.unlocked());
}

TEST(LockWatcherTick, NoVaultOrLockedNeverLocks) {
  LockApp bare;
  LockWatcher watcher(*bare.app);
  bare.screen_lock.locked = true;
  bare.clock.advance(5000);
  bare.clock.wall += 60'000;
  watcher.tick();

  WatchedApp locked;
  locked.call("lock_now");
  locked.screen_lock.locked = true;
  locked.tick(60'000);
  EXPECT_TRUE(bare.shell.events().empty());
  EXPECT_EQ(locked.lock_events().size(), 1u);  // lock_now's own
}

TEST(LockWatcherTick, WalletSessions) {
  struct Case {
    std::uint64_t expires_in, unused_for;
    std::optional<std::string> ended;
  } cases[] = {
      {600'000, 119'999 - 5000, std::nullopt},
      {600'000, 120'000 - 5000, "idle"},
      {5000, 0, "idle"},
      {5001, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    WatchedApp t;
    t.open_wallet(c.expires_in, c.unused_for);
    t.tick();
    EXPECT_EQ(t.wallet_open(), !c.ended) << c.expires_in << " " << c.unused_for;
    EXPECT_EQ(t.shell.events_named("wallet_locked"),
              c.ended ? std::vector<Json>{*c.ended} : std::vector<Json>{});
    EXPECT_TRUE(t.unlocked());
  }

  // An automatic lock ends the session on the next tick, with "locked".
  WatchedApp t;
  t.open_wallet(600'000, 0);
  t.tick(30'000);
  EXPECT_FALSE(t.unlocked());
  EXPECT_TRUE(t.wallet_open());
  t.core().wallet_session.with([&](auto& w) { w->lastUse = t.clock.wall_ms(); });
  t.tick();
  EXPECT_FALSE(t.wallet_open());
  EXPECT_EQ(t.shell.events_named("wallet_locked"), std::vector<Json>{"locked"});
  EXPECT_EQ(t.event_names(), (std::vector<std::string>{"lock", "wallet_locked"}));
}

}  // namespace
}  // namespace zimo
