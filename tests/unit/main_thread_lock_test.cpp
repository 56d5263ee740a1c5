// The main thread never waits on the keychain or a key derivation: its lock commands answer from
// the lock state's copy while a check (or the start-up read) holds the state, and the changes it
// asks for are made once the holder lets go.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/commands/lock.h"
#include "app/setup.h"
#include "app/startup.h"
#include "lock/launch.h"
#include "lock/vault_json.h"
#include "lock_fixture.h"

namespace zimo {
namespace {

using namespace std::chrono_literals;
using test::device_token;
using test::key_filled;
using test::kPin;
using test::LockApp;
using test::make_vault;

// Holds the lock state on a thread of its own, as a key derivation or a hung keychain would,
// until `let_go` (or the end of the scope).
class Holder {
 public:
  explicit Holder(Core& core) {
    std::promise<void> holding;
    auto held = holding.get_future();
    thread_ = std::thread([&core, &holding, this] {
      core.vault_state.with([&](LockState&) {
        holding.set_value();
        release_.get_future().wait();
      });
    });
    held.wait();
  }
  ~Holder() { let_go(); }
  void let_go() {
    if (!thread_.joinable())
      return;
    release_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> release_;
  std::thread thread_;
};

// Runs `fn` on another thread and answers whether it finished within the limit, without
// waiting for it past that (so a test that fails does not hang).
template <class F>
bool finishes(F fn, std::chrono::seconds limit = 10s) {
  auto done = std::async(std::launch::async, std::move(fn));
  bool finished = done.wait_for(limit) == std::future_status::ready;
  if (!finished)
    std::thread([d = std::move(done)]() mutable { d.wait(); }).detach();
  return finished;
}

TEST(MainThreadLock, ReadsAnswerFromTheCopyWhileACheckHoldsTheState) {
  LockApp t;
  t.install(make_vault(kPin, key_filled(7)), key_filled(7), device_token());
  Holder holder(t.core());
  Reply status;
  Reply lock;
  Reply menu;
  ASSERT_TRUE(finishes([&] {
    status = t.call("status");
    lock = t.call("lock_state");
    menu = t.call("quick_menu", Json::object(), "main");
  }));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ((*status)["linked"], true);
  EXPECT_EQ((*status)["lock"]["locked"], false);
  EXPECT_EQ((*status)["lock"]["live"], true);
  EXPECT_EQ(lock, Reply((*status)["lock"]));
  EXPECT_EQ(menu, Reply(nullptr));
  ASSERT_EQ(t.menus.popups.size(), 1u);
  EXPECT_EQ(t.menus.popups[0].second[3].enabled, true);  // "Lock Zimo": unlocked
}

TEST(MainThreadLock, LockNowAskedDuringACheckLocksOnceTheCheckEnds) {
  LockApp t;
  t.install(make_vault(kPin, key_filled(7)), key_filled(7), device_token());
  Holder holder(t.core());
  Reply r;
  ASSERT_TRUE(finishes([&] {
    const Json empty = Json::object();
    Args none("lock_now", empty);
    r = lock_now(*t.app, Call{none, "main"});
  }));
  EXPECT_EQ(r, Reply(nullptr));
  EXPECT_TRUE(t.lock_events().empty());
  holder.let_go();
  t.runtime.wait_idle();
  EXPECT_FALSE(t.unlocked());
  EXPECT_FALSE(t.has_dek());
  auto events = t.lock_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["why"], "locked");
  EXPECT_EQ(events[0]["locked"], true);
}

TEST(MainThreadLock, TheFirstStatusWaitsForTheStartReadAndHearsLockWhenItCouldNot) {
  // The read finishes in time: the first status already knows the stored login.
  LockApp quick;
  quick.keychain.put("vault", vault_to_json(make_vault(kPin, key_filled(7))));
  quick.lock([&](LockState& s) { s = starting_lock_state(0); });
  start_lock_read(*quick.app);
  Reply first = quick.call("status");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ((*first)["lock"]["setup"], false);
  EXPECT_EQ((*first)["lock"]["kind"], "pin");
  EXPECT_TRUE(quick.lock_events().empty());

  // The keychain hangs past the wait: the page is told neither set up nor open (the lock view,
  // never setup), and hears "lock" once the read is done.
  LockApp hung;
  hung.keychain.put("vault", vault_to_json(make_vault(kPin, key_filled(7))));
  hung.lock([&](LockState& s) { s = starting_lock_state(0); });
  Holder holder(hung.core());
  Reply early;
  ASSERT_TRUE(finishes([&] { early = hung.call("status"); }));
  ASSERT_TRUE(early.has_value());
  EXPECT_EQ((*early)["lock"]["setup"], false);
  EXPECT_EQ((*early)["lock"]["locked"], true);
  EXPECT_EQ((*early)["lock"]["kind"], nullptr);
  // Later ones answer from the copy at once, the read still hung.
  const auto asked = std::chrono::steady_clock::now();
  Reply later;
  ASSERT_TRUE(finishes([&] {
    for (int i = 0; i < 3; ++i)
      later = hung.call("status");
  }));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kStartReadWait);
  EXPECT_EQ(later, early);
  start_lock_read(*hung.app);
  holder.let_go();
  hung.runtime.wait_idle();
  auto events = hung.lock_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["kind"], "pin");
  EXPECT_EQ(events[0]["why"], nullptr);
}

}  // namespace
}  // namespace zimo
