#pragma once
// Platform services that have no Linux counterpart yet, each answering what its absence means.

#include "platform/biometrics.h"
#include "platform/menus.h"

namespace zimo::linux_shell {

// There is no Touch ID here: never available, and a prompt (which nobody should ask for) sends
// the user to the PIN.
class NoBiometrics final : public Biometrics {
 public:
  bool available() override { return false; }
  TouchIdResult prompt(const std::string&) override { return TouchIdResult::UsePin; }
};

// Until the native menus are built, a quick menu cannot be shown.
class NoMenus final : public Menus {
 public:
  std::expected<void, std::string> popup_at_pointer(std::string_view, const MenuModel&) override {
    return std::unexpected(std::string("menus unavailable"));
  }
};

}  // namespace zimo::linux_shell
