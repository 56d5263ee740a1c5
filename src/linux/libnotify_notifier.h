#pragma once
// System notifications through libnotify (freedesktop notifications).

#include <mutex>
#include <optional>

#include "platform/notifier.h"

namespace zimo::linux_shell {

class LibnotifyNotifier final : public Notifier {
 public:
  LibnotifyNotifier();
  ~LibnotifyNotifier() override;
  LibnotifyNotifier(const LibnotifyNotifier&) = delete;
  LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

  // Any thread; blocks for the D-Bus round trip. Without a notification daemon the
  // notification is dropped.
  void notify(const std::string& title, const std::string& body) override;

 private:
  std::mutex mutex_;
  bool ready_ = false;               // notify_init is done on first use
  std::optional<bool> body_markup_;  // asked of the daemon until it answers
};

}  // namespace zimo::linux_shell
