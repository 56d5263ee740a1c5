#pragma once
// The real clock: wall time from the system clock, uptime from CLOCK_MONOTONIC (which does not
// advance while the machine is suspended), and sleeps that a `wake` cuts short.

#include <condition_variable>
#include <mutex>

#include "base/clock.h"

namespace zimo {

class SystemClock final : public Clock {
 public:
  std::uint64_t wall_ms() override;
  std::uint64_t uptime_ms() override;
  bool sleep_for(std::chrono::milliseconds d, const std::function<bool()>& stop) override;
  void wake() override;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t epoch_ = 0;  // bumped by every wake, so a sleeper never misses one
};

}  // namespace zimo
