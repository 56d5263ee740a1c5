#pragma once
// Native message dialogs with custom button texts.

#include <string>

namespace zimo {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Shows a modal confirm dialog (texts shown as plain text, never markup) and answers whether
  // the user pressed the ok button. Blocks until answered; call from the blocking pool, never
  // from the main thread.
  virtual bool confirm(const std::string& title, const std::string& message,
                       const std::string& ok_text, const std::string& cancel_text) = 0;
};

}  // namespace zimo
