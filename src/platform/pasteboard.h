#pragma once
// The general clipboard, read as plain UTF-8 text.

#include <optional>
#include <string>

namespace zimo {

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;

  // The clipboard's text, or none when it holds no text. Main thread only.
  virtual std::optional<std::string> text() = 0;
};

}  // namespace zimo
