#pragma once
// Whether the user's screen is locked right now.

namespace zimo {

class ScreenLock {
 public:
  virtual ~ScreenLock() = default;

  // True only when the desktop reports a locked screen; unknown counts as not locked.
  // Called from the lock watcher's thread; may block briefly on D-Bus.
  virtual bool is_locked() = 0;
};

}  // namespace zimo
