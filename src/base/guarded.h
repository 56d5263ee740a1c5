#pragma once

#include <mutex>
#include <utility>

namespace zimo {

// A value behind its own mutex: the only way to reach it is `with`, so the lock is always held
// while the value is used and always released afterwards.
template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  template <class F>
  decltype(auto) with(F&& fn) {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::forward<F>(fn)(value_);
  }

 private:
  std::mutex mutex_;
  T value_{};
};

}  // namespace zimo
