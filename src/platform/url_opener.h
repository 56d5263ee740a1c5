#pragma once
// The system's URL opener.

#include <expected>
#include <string>

namespace zimo {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;

  // Starts the opener with the URL as its only argument, without a shell, and does not wait for
  // it. Fails with the operating system's error text when the opener cannot be started.
  virtual std::expected<void, std::string> open(const std::string& url) = 0;
};

}  // namespace zimo
