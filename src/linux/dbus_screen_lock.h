#pragma once
// Whether the screen is locked, asked over D-Bus: logind's `LockedHint` of this process's
// session on the system bus; when logind cannot say, the desktop's org.freedesktop.ScreenSaver
// `GetActive` on the session bus. Anything that cannot be asked counts as not locked.
//
// Threads: the lock watcher's. Each call blocks on D-Bus for at most a second per question.
// The connections are this object's own (not the process-wide shared ones), made on first use
// and made again after they close, so a bus that restarts is found again.

#include <gio/gio.h>

#include <mutex>
#include <optional>
#include <string>

#include "linux/gobject_ptr.h"
#include "platform/screen_lock.h"

namespace zimo::linux_shell {

class DbusScreenLock final : public ScreenLock {
 public:
  DbusScreenLock() = default;
  DbusScreenLock(const DbusScreenLock&) = delete;
  DbusScreenLock& operator=(const DbusScreenLock&) = delete;

  bool is_locked() override;

 private:
  std::optional<bool> logind_locked_hint();
  std::optional<bool> screensaver_active();
  std::optional<std::string> find_session(GDBusConnection* system);

  std::mutex mutex_;
  GObjectPtr<GDBusConnection> system_;
  GObjectPtr<GDBusConnection> session_;
  std::optional<std::string> session_path_;  // this process's logind session, once found
};

}  // namespace zimo::linux_shell
