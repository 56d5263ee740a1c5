#include "base/runtime.h"

namespace zimo {

void Runtime::spawn(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    ++running_;
  }
  try {
    std::thread([this, task = std::move(task)]() mutable {
      try {
        task();
      } catch (...) {
        // A task reports its own failures; one that escapes is dropped here by design.
      }
      task = nullptr;  // release captures before the runtime may be torn down
      finished();
    }).detach();
  } catch (...) {
    // No thread could be made: the task never ran, so it must not count as running.
    finished();
    throw;
  }
}

void Runtime::finished() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (--running_ == 0)
    idle_.notify_all();
}

void Runtime::wait_idle() {
  std::unique_lock<std::mutex> hold(mutex_);
  idle_.wait(hold, [this] { return running_ == 0; });
}

}  // namespace zimo
