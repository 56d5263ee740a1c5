#pragma once
// The long-running work that a change of session sets going. Commands and setup reach it only
// through this interface, so the lock's tests record it instead of opening streams, logging out
// on the network or starting threads.
//
// Threads: any; each returns at once (the work runs on a task or a thread of its own).

#include <expected>
#include <string>

#include "base/secure.h"

namespace zimo {

struct App;

class BackgroundTasks {
 public:
  virtual ~BackgroundTasks() = default;
  // Ends the stream task running now, if any, and starts a new one.
  virtual void start_alert_stream(App& app) = 0;
  // Revokes `token` at the service; nobody waits for the outcome.
  virtual void server_logout(App& app, SecretString token) = 0;
  // Starts the lock watcher's thread for the life of the process.
  virtual std::expected<void, std::string> start_lock_watcher(App& app) = 0;
};

// The real ones.
BackgroundTasks& service_tasks();

}  // namespace zimo
