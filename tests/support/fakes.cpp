/*
 * Builds a `TestApp` from the platform fakes and drives commands through the same dispatcher as
 * the real program, turning each asynchronous responder into a blocking return value.
 */
#include "fakes.h"

#include "lock/launch.h"

#include <future>
#include <stdexcept>

namespace zimo::test {

TestApp::TestApp(TestAppOptions options)
    : platform{keychain,    biometrics, dialogs, notifier, pasteboard,
               screen_lock, url_opener, shell,   clock,    menus},
      runtime(clock),
      commands(build_command_table()) {
  biometrics.is_available = options.touch_id;
  auto core = build_core(platform, options.origin, options.client);
  // A failed build throws with the builder's error text, so no test runs against a half-made core.
  if (!core)
    throw std::runtime_error(core.error());
  (void)read_lock_at_start(**core, platform);
  app = std::make_unique<App>(App{std::move(*core), platform, runtime, options.origin});
}

void TestApp::read_lock_again() {
  core().vault_state.with([&](LockState& s) { s = starting_lock_state(clock.wall_ms()); });
  (void)read_lock_at_start(core(), platform);
}

TestApp::~TestApp() {
  // Background tasks (the alert stream, a link poller) end at their next check.
  app->core->stream_gen.fetch_add(1);
  app->core->link_gen.fetch_add(1);
  clock.wake();
  runtime.wait_idle();
}

Reply TestApp::call(const std::string& name, Json args, const std::string& window) {
  Reply r = answer_of(name, std::move(args), window);
  runtime.wait_idle();
  return r;
}

Reply TestApp::answer_of(const std::string& name, Json args, const std::string& window) {
  std::promise<Reply> answer;
  auto fut = answer.get_future();
  std::atomic<int> answers{0};
  // Only the first reply reaches the promise, since a second `set_value` would throw.
  handle_call(*app, commands, CommandCall{name, std::move(args), window, Responder([&](Reply r) {
                                            if (answers.fetch_add(1) == 0)
                                              answer.set_value(std::move(r));
                                          })});
  return fut.get();
}

}  // namespace zimo::test
