#pragma once
// User notifications.

#include <string>

namespace zimo {

class Notifier {
 public:
  virtual ~Notifier() = default;

  // Shows a system notification. Any thread; failures (no notification daemon) are ignored.
  virtual void notify(const std::string& title, const std::string& body) = 0;
};

}  // namespace zimo
