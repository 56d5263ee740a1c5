#pragma once
// Fakes of every platform interface. Each records what the core asked of it and can be scripted
// to fail.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "platform/platform.h"

namespace zimo::test {

// A clock that only moves when told to. `sleep_for` returns at once, advancing both clocks by
// the time asked and recording it, so back-offs and deadlines run in no real time.
class FakeClock final : public Clock {
 public:
  std::uint64_t wall_ms() override { return wall.load(); }
  std::uint64_t uptime_ms() override { return uptime.load(); }
  bool sleep_for(std::chrono::milliseconds d, const std::function<bool()>& stop) override;
  void wake() override;

  void advance(std::uint64_t ms) {
    wall += ms;
    uptime += ms;
  }
  std::vector<std::uint64_t> sleeps() {
    std::lock_guard<std::mutex> hold(mutex);
    return slept;
  }

  std::atomic<std::uint64_t> wall{1'700'000'000'000};
  std::atomic<std::uint64_t> uptime{1'000'000};
  std::atomic<int> wakes{0};
  // With `hold`, a sleep neither advances the clocks nor ends by itself: it waits until `stop`
  // holds after a `wake`. A prompt's deadline then never passes while the prompt answers.
  std::atomic<bool> hold{false};
  // Called after each recorded sleep, before `stop` is checked again; tests use it to act
  // "during" a sleep.
  std::function<void(std::uint64_t)> on_sleep;

 private:
  std::mutex mutex;
  std::condition_variable woken;
  std::uint64_t epoch = 0;
  std::vector<std::uint64_t> slept;
};

class FakeKeychain final : public Keychain {
 public:
  // What a scripted failure of a read or a delete answers.
  static constexpr const char* kReadError = "keychain unavailable";
  static constexpr const char* kRemoveError = "keychain: the item could not be deleted";

  KeychainRead read(std::string_view service, std::string_view account) override;
  std::expected<void, std::string> write(std::string_view service, std::string_view account,
                                         std::string_view secret) override;
  std::expected<void, std::string> remove(std::string_view service,
                                          std::string_view account) override;

  // Direct access for tests, keyed by account under the app's service.
  std::optional<std::string> get(const std::string& account);
  void put(const std::string& account, const std::string& value);

  bool fail_reads = false;                 // every read answers kReadError
  std::optional<std::string> fail_writes;  // the error text a write returns
  // Writes to these accounts alone fail, with the given error text.
  std::map<std::string, std::string> fail_writes_to;
  bool fail_removes = false;  // a remove then leaves the item and answers kRemoveError
  int writes = 0;
  int removes = 0;

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> items_;
};

class FakeBiometrics final : public Biometrics {
 public:
  bool available() override { return is_available; }
  TouchIdResult prompt(const std::string& reason) override;
  void cancel() override;
  bool is_available = false;
  std::deque<TouchIdResult> answers;  // Failed once they run out
  std::vector<std::string> reasons;
  // With `hang`, a prompt shows and waits until `cancel` withdraws it, then answers Failed.
  bool hang = false;
  // Runs while a prompt is up, before it answers: tests change the state "during" the prompt.
  std::function<void()> on_prompt;
  int cancels = 0;
  std::mutex mutex;

 private:
  std::condition_variable cancelled_;
};

class FakeDialogs final : public Dialogs {
 public:
  bool confirm(const std::string& title, const std::string& message, const std::string& ok_text,
               const std::string& cancel_text) override;

  struct Shown {
    std::string title, message, ok_text, cancel_text;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown();

  bool answer = true;
  std::vector<std::string> messages;
  std::vector<std::string> titles;
  std::vector<std::string> buttons;  // "ok|cancel" for each dialog
  // Runs while the dialog is up, before it answers: tests change the state "during" it.
  std::function<void()> on_show;
  std::mutex mutex;

 private:
  std::vector<Shown> shown_;
};

class FakeNotifier final : public Notifier {
 public:
  void notify(const std::string& title, const std::string& body) override;
  std::vector<std::pair<std::string, std::string>> shown();

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> shown_;
};

class FakePasteboard final : public Pasteboard {
 public:
  std::optional<std::string> text() override {
    ++reads;
    return clip;
  }
  std::optional<std::string> clip;
  int reads = 0;
};

class FakeScreenLock final : public ScreenLock {
 public:
  bool is_locked() override {
    reads.fetch_add(1);
    return locked.load();
  }
  std::atomic<bool> locked{false};
  std::atomic<int> reads{0};
};

class FakeUrlOpener final : public UrlOpener {
 public:
  std::expected<void, std::string> open(const std::string& url) override;
  std::vector<std::string> opened;
  std::optional<std::string> fail;
};

// A tray item that records the texts it was given.
class FakeMenuItem final : public MenuItemHandle {
 public:
  std::expected<void, std::string> set_text(const std::string& text) override;
  std::vector<std::string> texts;
  std::optional<std::string> fail;
};

// Records every quick menu popped up; `fail` makes the next pop-ups fail with that text. The
// tray keeps its spec, its handler and one `FakeMenuItem` per entry; `fail_tray` makes building
// it fail with that text.
class FakeMenus final : public Menus {
 public:
  std::expected<void, std::string> popup_at_pointer(std::string_view window,
                                                    const MenuModel& model) override;
  std::expected<MenuItems, std::string> build_tray(
      const TraySpec& spec, std::function<void(std::string_view id)> on_event) override;
  std::vector<std::pair<std::string, MenuModel>> popups;
  std::optional<std::string> fail;

  std::optional<TraySpec> tray;
  std::function<void(std::string_view id)> tray_handler;
  std::vector<std::shared_ptr<FakeMenuItem>> tray_items;  // null for a separator
  std::optional<std::string> fail_tray;
  int tray_builds = 0;
};

// A window shell with one window and scriptable monitors, cursor and failures. `post` runs the
// closure at once, on the calling thread.
class FakeShell final : public WindowShell {
 public:
  void post(std::function<void()> fn) override { fn(); }
  void emit(std::string_view event, const Json& payload) override;
  void exit(int status) override { exit_status = status; }

  bool main_window_exists() override { return window_exists; }
  bool main_window_visible() override { return visible; }
  std::expected<void, std::string> show_main() override;
  std::expected<void, std::string> hide_main() override;
  std::expected<void, std::string> focus_main() override;
  std::optional<double> window_scale() override { return win_scale; }
  std::optional<PointI> window_position() override { return win_pos; }
  std::expected<void, std::string> set_window_size(double w, double h) override;
  std::expected<void, std::string> set_window_position(double x, double y) override;
  std::expected<void, std::string> set_ignore_cursor_events(bool ignore) override;
  bool set_input_shape(const std::optional<std::vector<std::array<double, 4>>>& rects) override {
    if (!can_shape)
      return false;
    shape = rects;
    return true;
  }
  bool input_shaped() override { return shape.has_value(); }
  std::optional<std::vector<MonitorInfo>> monitors() override { return monitor_list; }
  std::optional<MonitorInfo> primary_monitor() override { return primary; }
  std::optional<PointF> cursor_position() override { return cursor; }
  void make_accessory() override {
    ++accessory_calls;
    if (observe)
      observe("accessory");
  }
  // Kept, never called by itself: a test runs a pass by calling it.
  void run_every(std::chrono::milliseconds period, std::function<bool()> fn) override {
    timers.emplace_back(period, std::move(fn));
    if (observe)
      observe("timer");
  }
  // Called with the name of the setup-time calls above as they happen.
  std::function<void(std::string)> observe;

  // Events sent so far, in order.
  std::vector<std::pair<std::string, Json>> events();
  std::vector<Json> events_named(const std::string& name);

  std::atomic<bool> window_exists{true};
  std::atomic<bool> visible{false};
  std::optional<double> win_scale = 1.0;
  std::optional<PointI> win_pos = PointI{0, 0};
  std::optional<std::vector<MonitorInfo>> monitor_list;
  std::optional<MonitorInfo> primary;
  std::optional<PointF> cursor;
  std::optional<std::string> fail_size, fail_move, fail_ignore;
  double width = 100, height = 140, x = 0, y = 0;
  bool ignoring = false;
  // Whether the window's input can be shaped, and the last shape: none until one is set.
  bool can_shape = false;
  std::optional<std::optional<std::vector<std::array<double, 4>>>> shape;
  int ignore_calls = 0;
  int accessory_calls = 0;
  std::vector<std::pair<std::chrono::milliseconds, std::function<bool()>>> timers;
  std::optional<int> exit_status;

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

// Where the test application's HTTPS client goes: by default a closed loopback port, so a
// request that nobody expected fails at once instead of reaching anything.

}  // namespace zimo::test
