#pragma once
// Platform services that have no Linux counterpart yet, each answering what its absence means.

#include "platform/biometrics.h"

namespace zimo::linux_shell {

// There is no Touch ID here: never available, and a prompt (which nobody should ask for) sends
// the user to the PIN.
class NoBiometrics final : public Biometrics {
 public:
  bool available() override { return false; }
  TouchIdResult prompt(const std::string&) override { return TouchIdResult::UsePin; }
};

}  // namespace zimo::linux_shell
