#pragma once
// Confirm dialogs as GtkMessageDialogs. Texts are plain: no markup, no mnemonics.

#include "platform/dialogs.h"
#include "platform/window_shell.h"

namespace zimo::linux_shell {

class GtkDialogs final : public Dialogs {
 public:
  explicit GtkDialogs(WindowShell& shell) : shell_(shell) {}

  // Blocking-pool thread: the dialog itself runs on the main thread while this one waits.
  bool confirm(const std::string& title, const std::string& message, const std::string& ok_text,
               const std::string& cancel_text) override;

 private:
  WindowShell& shell_;
};

}  // namespace zimo::linux_shell
