#pragma once
// The CLIPBOARD selection (what Ctrl+C copies), read as UTF-8 text.

#include "platform/pasteboard.h"

namespace zimo::linux_shell {

class GtkPasteboard final : public Pasteboard {
 public:
  // Main thread; waits for the owner of the selection to answer.
  std::optional<std::string> text() override;
};

}  // namespace zimo::linux_shell
