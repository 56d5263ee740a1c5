#pragma once
// Opens a URL with the desktop's handler through xdg-open.

#include "platform/url_opener.h"

namespace zimo::linux_shell {

class XdgUrlOpener final : public UrlOpener {
 public:
  // Any thread. Starts `xdg-open <url>` (the URL its only argument, no shell), does not wait for
  // it, and reaps it on a thread of its own.
  std::expected<void, std::string> open(const std::string& url) override;
};

}  // namespace zimo::linux_shell
