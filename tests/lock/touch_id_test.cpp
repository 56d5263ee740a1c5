#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "lock/touch_id.h"
#include "platform_fakes.h"

namespace zimo {
namespace {

using test::FakeBiometrics;

// A clock whose sleeps really wait: until `stop` holds after a wake, or until the test moves
// the uptime past the sleep's end. Lets a test hold a prompt open across a chosen time.
class HeldClock final : public Clock {
 public:
  std::uint64_t wall_ms() override {
    std::lock_guard<std::mutex> hold(m_);
    return wall_;
  }
  std::uint64_t uptime_ms() override {
    std::lock_guard<std::mutex> hold(m_);
    return up_;
  }
  bool sleep_for(std::chrono::milliseconds d, const std::function<bool()>& stop) override {
    std::unique_lock<std::mutex> hold(m_);
    const std::uint64_t end = up_ + static_cast<std::uint64_t>(d.count());
    ++sleeps_;
    cv_.notify_all();
    while (true) {
      const std::uint64_t seen = epoch_;
      hold.unlock();
      if (stop && stop())
        return false;
      hold.lock();
      if (up_ >= end)
        return true;
      cv_.wait(hold, [&] { return epoch_ != seen || up_ >= end; });
    }
  }
  void wake() override {
    bump([] {});
  }

  void advance_uptime(std::uint64_t ms) {
    bump([&] { up_ += ms; });
  }
  void advance_wall(std::uint64_t ms) {
    bump([&] { wall_ += ms; });
  }
  // Waits until `n` sleeps have begun in all.
  void await_sleeps(int n) {
    std::unique_lock<std::mutex> hold(m_);
    cv_.wait(hold, [&] { return sleeps_ >= n; });
  }

 private:
  template <class F>
  void bump(F change) {
    {
      std::lock_guard<std::mutex> hold(m_);
      change();
      ++epoch_;
    }
    cv_.notify_all();
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::uint64_t up_ = 5'000;
  std::uint64_t wall_ = 1'700'000'000'000;
  std::uint64_t epoch_ = 0;
  int sleeps_ = 0;
};

TEST(TouchIdReason, IsCleanedCutAndNeverBlank) {
  const std::string s200(200, 'r');
  std::string cut150;
  for (int i = 0; i < 151; ++i)
    cut150 += "\xC3\xA9";  // two bytes, one character
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"confirm buy of 2 SOL", "confirm buy of 2 SOL"},
      {"line\nfeed", "linefeed"},
      {"tab\tdel\x7f c1\xC2\x9F end", "tabdel c1 end"},
      {s200, s200.substr(0, 150)},
      {cut150, cut150.substr(0, 300)},
      {"", "unlock Zimo"},
      {"   ", "unlock Zimo"},
      {"\n\t\r\x01", "unlock Zimo"},
      {" \xC2\xA0\xE3\x80\x80 ", "unlock Zimo"},  // no-break and ideographic spaces
      {"  kept as is  ", "  kept as is  "},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(clean_touch_id_reason(in), out) << in;
  // Control characters do not use up the 150 kept.
  EXPECT_EQ(clean_touch_id_reason(std::string(10, '\n') + s200), s200.substr(0, 150));
}

TEST(TouchIdPrompt, UnavailableFailsWithoutShowingAnything) {
  FakeBiometrics bio;
  HeldClock clock;
  bio.answers = {TouchIdResult::Ok};
  EXPECT_FALSE(touch_id_available(bio));
  EXPECT_EQ(touch_id_prompt(bio, clock, "unlock Zimo"), TouchIdResult::Failed);
  EXPECT_TRUE(bio.reasons.empty());
}

TEST(TouchIdPrompt, HandsBackTheAnswerWithTheCleanedReason) {
  FakeBiometrics bio;
  HeldClock clock;
  bio.is_available = true;
  bio.answers = {TouchIdResult::Ok, TouchIdResult::UsePin, TouchIdResult::Failed};
  EXPECT_EQ(touch_id_prompt(bio, clock, "open your\nwallet"), TouchIdResult::Ok);
  EXPECT_EQ(touch_id_prompt(bio, clock, ""), TouchIdResult::UsePin);
  EXPECT_EQ(touch_id_prompt(bio, clock, "x"), TouchIdResult::Failed);
  EXPECT_EQ(bio.reasons, (std::vector<std::string>{"open yourwallet", "unlock Zimo", "x"}));
  EXPECT_EQ(bio.cancels, 0);
}

TEST(TouchIdPrompt, GivesUpAfterTwoMinutesOfWakingTime) {
  FakeBiometrics bio;
  HeldClock clock;
  bio.is_available = true;
  bio.hang = true;
  auto answer =
      std::async(std::launch::async, [&] { return touch_id_prompt(bio, clock, "unlock Zimo"); });
  clock.await_sleeps(1);
  // An hour asleep moves the wall clock, not the uptime: the prompt stays.
  clock.advance_wall(3'600'000);
  clock.advance_uptime(119'999);
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  clock.advance_uptime(1);
  EXPECT_EQ(answer.get(), TouchIdResult::Failed);
  EXPECT_EQ(bio.cancels, 1);  // the prompt was withdrawn
}

}  // namespace
}  // namespace zimo
