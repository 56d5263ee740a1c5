#pragma once
// The lock state behind its lock, and a copy of what the main thread may read without waiting.
//
// Threads: any. `with` holds the state for the whole of its function, which may run a key
// derivation or a keychain call; `view` and `wait_view` never wait for such a holder, as each
// `with` leaves a fresh copy behind when it lets the state go.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

#include "lock/lock_state.h"

namespace zimo {

// What the page's status, the lock status and the quick menu read: no secret, nothing sealed.
// Without a stored login the record's fields keep their defaults (no fails, no wait, the default
// policy).
struct LockView {
  bool vault = false;  // a login is stored
  SecretKind kind = SecretKind::Pin;
  std::uint32_t fails = 0;
  std::uint64_t until = 0;
  Policy policy;
  bool unlocked = false;
  bool live = false;  // a device token in memory
  bool linked = false;
  bool tampered = false;
  bool vault_unread = false;
  bool starting = false;

  bool is_open() const { return vault && unlocked; }
};

// Linked: a token in memory, a sealed token in the record, or a token of the device-token form
// in the keychain item "device-token" as last read.
bool is_linked(const LockState& state);

LockView view_of(const LockState& state);

class LockCell {
 public:
  explicit LockCell(LockState state) : state_(std::move(state)), view_(view_of(state_)) {}
  LockCell(const LockCell&) = delete;
  LockCell& operator=(const LockCell&) = delete;

  template <class F>
  decltype(auto) with(F&& fn) {
    std::lock_guard<std::mutex> hold(mutex_);
    Publish publish{*this};
    return std::forward<F>(fn)(state_);
  }

  // Runs `fn` when nobody holds the state now; false, without running it, when somebody does.
  template <class F>
  bool try_with(F&& fn) {
    std::unique_lock<std::mutex> hold(mutex_, std::try_to_lock);
    if (!hold.owns_lock())
      return false;
    Publish publish{*this};
    std::forward<F>(fn)(state_);
    return true;
  }

  LockView view() const {
    std::lock_guard<std::mutex> hold(view_mutex_);
    return view_;
  }

  // The view once `done(view)` holds, or the view as it stands after `limit`.
  template <class P>
  LockView wait_view(std::chrono::milliseconds limit, P done) const {
    std::unique_lock<std::mutex> hold(view_mutex_);
    view_changed_.wait_for(hold, limit, [&] { return done(view_); });
    return view_;
  }

 private:
  // Leaves the copy behind while the state is still held, so copies follow the changes' order.
  struct Publish {
    LockCell& cell;
    explicit Publish(LockCell& owner) : cell(owner) {}
    Publish(const Publish&) = delete;
    Publish& operator=(const Publish&) = delete;
    ~Publish() {
      LockView fresh = view_of(cell.state_);
      {
        std::lock_guard<std::mutex> hold(cell.view_mutex_);
        cell.view_ = fresh;
      }
      cell.view_changed_.notify_all();
    }
  };

  std::mutex mutex_;
  LockState state_;
  mutable std::mutex view_mutex_;
  mutable std::condition_variable view_changed_;
  LockView view_;
};

}  // namespace zimo
