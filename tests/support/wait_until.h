#pragma once
// Polls a condition that another thread makes true, with a deadline instead of a fixed sleep.

#include <chrono>
#include <thread>

namespace zimo::test {

// Whether `done()` held within about 10 s.
template <class F>
bool wait_until(F done) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 1000; ++i) {
    if (done())
      return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

}  // namespace zimo::test
