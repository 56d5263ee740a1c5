// Unlocks and a lock racing on real threads: the vault work is serialized by the `vault_state`
// lock, so no wrong entry is lost and the data key is never held while locked.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "lock_fixture.h"

namespace zimo {
namespace {

using test::device_token;
using test::key_filled;
using test::kOtherPin;
using test::kPin;
using test::LockApp;
using test::make_vault;

TEST(LockRace, UnlocksAndLockNowNeverLoseACountOrLeaveAKey) {
  LockApp t;
  t.install(make_vault(kPin, key_filled(4), {}, device_token()));

  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};
  std::thread checker([&] {
    while (!done) {
      t.lock([&](LockState& s) {
        if (s.dek.has_value() != s.unlocked)
          ++mismatches;
      });
      std::this_thread::yield();
    }
  });

  auto race = [&](std::vector<std::pair<std::string, Json>> calls) {
    std::vector<std::future<Reply>> answers;
    for (auto& [name, args] : calls)
      answers.push_back(
          std::async(std::launch::async, [&t, name, args] { return t.call(name, args); }));
    std::vector<std::string> errors;
    for (auto& a : answers) {
      Reply r = a.get();
      if (!r)
        errors.push_back(r.error());
    }
    std::sort(errors.begin(), errors.end());
    return errors;
  };
  const Json wrong{{"secret", kOtherPin}}, right{{"secret", kPin}};

  for (int round = 0; round < 20; ++round) {
    t.lock([](LockState& s) { s.vault->attempts = {}; });
    EXPECT_EQ(race({{"unlock", wrong}, {"unlock", wrong}, {"lock_now", Json::object()}}),
              (std::vector<std::string>{"E_WRONG 8 0", "E_WRONG 9 0"}));
    EXPECT_EQ(t.attempts().fails, 2u);
    EXPECT_EQ(t.stored()->attempts, t.attempts());

    t.lock([](LockState& s) { s.vault->attempts = {}; });
    EXPECT_EQ(race({{"unlock", right}, {"unlock", wrong}, {"lock_now", Json::object()}}),
              (std::vector<std::string>{"E_WRONG 9 0"}));
    // The right entry resets the count; the wrong one counts only when it came after it.
    EXPECT_LE(t.attempts().fails, 1u);
    EXPECT_EQ(t.stored()->attempts, t.attempts());
    EXPECT_EQ(t.unlocked(), t.has_dek());
  }
  done = true;
  checker.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(t.token(), device_token());
}

}  // namespace
}  // namespace zimo
