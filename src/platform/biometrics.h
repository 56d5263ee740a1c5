#pragma once
// Biometric authentication (Touch ID on macOS; no counterpart on Linux, which reports unavailable).

#include <string>

namespace zimo {

enum class TouchIdResult { Ok, UsePin, Failed };

class Biometrics {
 public:
  virtual ~Biometrics() = default;

  // Whether a prompt can be shown on this machine. Asked once at start-up.
  virtual bool available() = 0;

  // Shows the prompt with the reason text (already cleaned by the caller) and a fallback button
  // that answers UsePin. Blocks until the user answers; call from the blocking pool.
  virtual TouchIdResult prompt(const std::string& reason) = 0;
};

}  // namespace zimo
