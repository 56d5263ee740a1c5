#include "linux/system_clock.h"

#include <time.h>

namespace zimo {

std::uint64_t SystemClock::wall_ms() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::uint64_t SystemClock::uptime_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

bool SystemClock::sleep_for(std::chrono::milliseconds d, const std::function<bool()>& stop) {
  auto deadline = std::chrono::steady_clock::now() + d;
  while (true) {
    // The epoch is read before `stop` runs, so a wake in between is never missed; `stop` runs
    // without our mutex so it may take whatever lock it needs.
    std::uint64_t seen;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      seen = epoch_;
    }
    if (stop && stop())
      return false;
    std::unique_lock<std::mutex> hold(mutex_);
    if (!cv_.wait_until(hold, deadline, [&] { return epoch_ != seen; }))
      break;
  }
  return !(stop && stop());
}

void SystemClock::wake() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    ++epoch_;
  }
  cv_.notify_all();
}

}  // namespace zimo
