/*
 * Sends each `BackgroundTasks` call straight to the zimo free function of the same name. It hands
 * out one shared instance of that forwarding class as the real tasks.
 */
#include "app/tasks/background.h"

#include "app/commands/unlink.h"
#include "app/tasks/alert_stream.h"
#include "app/tasks/lock_watcher.h"

namespace zimo {

namespace {

class ServiceTasks final : public BackgroundTasks {
 public:
  void start_alert_stream(App& app) override { zimo::start_alert_stream(app); }
  void server_logout(App& app, SecretString token) override {
    zimo::server_logout(app, std::move(token));
  }
  std::expected<void, std::string> start_lock_watcher(App& app) override {
    return zimo::start_lock_watcher(app);
  }
};

}  // namespace

BackgroundTasks& service_tasks() {
  // A function-local static, built on the first call, then the same object for every caller.
  static ServiceTasks tasks;
  return tasks;
}

}  // namespace zimo
