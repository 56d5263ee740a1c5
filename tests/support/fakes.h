#pragma once
// `TestApp`: an application built on the platform fakes, wired like the real program, and a
// recorder of the background tasks.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command_table.h"
#include "app/dispatcher.h"
#include "app/startup.h"
#include "app/tasks/background.h"
#include "base/runtime.h"
#include "platform_fakes.h"

namespace zimo::test {

struct TestAppOptions {
  std::string origin = "http://127.0.0.1:9";
  HttpClientTestOptions client;
  bool touch_id = false;  // whether biometrics are available when the core is built
};

// Records what the core set going instead of opening streams, logging out or starting threads.
class RecordingTasks final : public BackgroundTasks {
 public:
  void start_alert_stream(App&) override {
    note("stream");
    ++stream_starts;
  }
  void server_logout(App&, SecretString token) override {
    note("logout");
    logouts.push_back(token.str());
  }
  std::expected<void, std::string> start_lock_watcher(App&) override {
    note("watcher");
    if (fail_watcher)
      return std::unexpected(*fail_watcher);
    return {};
  }

  int stream_starts = 0;
  std::vector<std::string> logouts;
  std::optional<std::string> fail_watcher;
  // Called with the name of each call as it happens.
  std::function<void(std::string)> observe;

 private:
  void note(std::string what) {
    if (observe)
      observe(std::move(what));
  }
};

// All fakes, a runtime, Core and the command table, wired like the real program.
struct TestApp {
  explicit TestApp(TestAppOptions options = {});
  ~TestApp();

  // Calls a command as the page would and waits for its one answer.
  Reply call(const std::string& name, Json args = Json::object(),
             const std::string& window = "main");
  // The same, but waits for this command's answer alone, not for the tasks it leaves behind
  // nor for others still running (one waiting on the service, say).
  Reply answer_of(const std::string& name, Json args = Json::object(),
                  const std::string& window = "main");

  FakeClock clock;
  FakeKeychain keychain;
  FakeBiometrics biometrics;
  FakeDialogs dialogs;
  FakeNotifier notifier;
  FakePasteboard pasteboard;
  FakeScreenLock screen_lock;
  FakeUrlOpener url_opener;
  FakeShell shell;
  FakeMenus menus;
  Platform platform;
  Runtime runtime;
  CommandTable commands;
  std::unique_ptr<App> app;

  Core& core() { return *app->core; }

  // The start-up read of the keychain again, as a new start would see the items now.
  void read_lock_again();
};

}  // namespace zimo::test
