#pragma once
// Time for the core. Every wait in the core goes through `Clock::sleep_for`, so tests run
// back-offs, deadlines and idle rules on a settable clock without sleeping for real.

#include <chrono>
#include <cstdint>
#include <functional>

namespace zimo {

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds since the Unix epoch. Any thread.
  virtual std::uint64_t wall_ms() = 0;

  // Milliseconds of an uptime clock that stops while the machine sleeps
  // (CLOCK_MONOTONIC on Linux). Any thread.
  virtual std::uint64_t uptime_ms() = 0;

  // Waits `d`, or less when `stop` turns true. `stop` is checked on entry and whenever
  // `wake` is called. Returns false when it ended because of `stop`. Any thread but the main one.
  virtual bool sleep_for(std::chrono::milliseconds d, const std::function<bool()>& stop) = 0;

  // Makes every sleeper check its `stop` again: called after a generation counter moves.
  virtual void wake() = 0;
};

}  // namespace zimo
