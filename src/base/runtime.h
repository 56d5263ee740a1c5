#pragma once
// The task runtime. `spawn` gives every task a worker of its own, so a task that holds a
// connection for a long time (the alert stream) never starves another; `spawn_blocking` runs
// key derivation, keychain work and prompt waits and hands back a future. Every task catches
// everything: a task that throws ends quietly and never takes the process down.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "base/clock.h"

namespace zimo {

class Runtime {
 public:
  explicit Runtime(Clock& clock) : clock_(clock) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Waits for the tasks still running, so a test never frees what a task is using.
  ~Runtime() { wait_idle(); }

  Clock& clock() { return clock_; }

  // Runs `task` on a worker of its own; nobody waits for it. An exception from the task is
  // swallowed; one from making the thread (std::system_error) reaches the caller.
  void spawn(std::function<void()> task);

  // Runs `fn` on the blocking pool; the future carries its result or its exception.
  template <class F>
  auto spawn_blocking(F fn) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto job = std::make_shared<std::packaged_task<R()>>(std::move(fn));
    auto fut = job->get_future();
    spawn([job] { (*job)(); });
    return fut;
  }

  // Cancellable wait on the injected clock; false when `stop` ended it.
  bool sleep_for(std::chrono::milliseconds d, const std::function<bool()>& stop) {
    return clock_.sleep_for(d, stop);
  }

  // Blocks until no task is running. For tests and benchmarks.
  void wait_idle();

 private:
  void finished();

  Clock& clock_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

}  // namespace zimo
