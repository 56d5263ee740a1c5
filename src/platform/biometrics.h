#pragma once
// Biometric authentication (Touch ID on macOS; no counterpart on Linux, which reports unavailable).
// The core reaches it only through `touch_id_available` and `touch_id_prompt` (lock/touch_id.h),
// which clean the reason and keep the deadline.

#include <string>

namespace zimo {

enum class TouchIdResult { Ok, UsePin, Failed };

class Biometrics {
 public:
  virtual ~Biometrics() = default;

  // Whether a prompt can be shown on this machine. Any thread.
  virtual bool available() = 0;

  // Shows the prompt with the reason text (already cleaned by the caller) and a fallback button
  // that answers UsePin. Blocks until the user answers or `cancel` withdraws the prompt (then
  // Failed); call from the blocking pool.
  virtual TouchIdResult prompt(const std::string& reason) = 0;

  // Withdraws a prompt still on screen, so a blocked `prompt` returns soon. Called from another
  // thread than the prompt's, possibly just after the prompt answered: then it does nothing.
  virtual void cancel() {}
};

}  // namespace zimo
