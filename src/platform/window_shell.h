#pragma once
// The desktop window shell as the core sees it: the one window `main`, its monitors, the
// cursor, the event channel to the page and the process exit.
//
// Threads: `post`, `emit` and `exit` may be called from any thread. Every other call must be
// made on the main thread; other threads reach it with `post` (see `call_on_main`).

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json.h"

namespace zimo {

struct PointF {
  double x = 0;
  double y = 0;
};

struct PointI {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// A rectangle in physical pixels, as monitors report them.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
};

struct MonitorInfo {
  std::optional<std::string> name;
  PixelRect frame;
  PixelRect work;
  double scale = 1.0;
};

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // Runs `fn` on the main thread, soon. Any thread.
  virtual void post(std::function<void()> fn) = 0;

  // Sends an event to every web view of the application. Any thread; a failure is ignored.
  virtual void emit(std::string_view event, const Json& payload) = 0;

  // Ends the event loop and the process with `status`. Any thread.
  virtual void exit(int status) = 0;

  // Window `main`.
  virtual bool main_window_exists() = 0;
  virtual bool main_window_visible() = 0;
  virtual std::expected<void, std::string> show_main() = 0;
  virtual std::expected<void, std::string> hide_main() = 0;
  virtual std::expected<void, std::string> focus_main() = 0;

  // Scale factor of window `main`; none when it cannot be read.
  virtual std::optional<double> window_scale() = 0;
  // Position of window `main` in physical pixels; none when it cannot be read.
  virtual std::optional<PointI> window_position() = 0;
  // Size and position in logical points. Errors carry the shell's own text.
  virtual std::expected<void, std::string> set_window_size(double w, double h) = 0;
  virtual std::expected<void, std::string> set_window_position(double x, double y) = 0;
  // Whether window `main` lets mouse events pass through to what lies below.
  virtual std::expected<void, std::string> set_ignore_cursor_events(bool ignore) = 0;

  // Lets window `main` take the mouse only inside `rects` ([x, y, w, h] in the window's logical
  // points), or everywhere for none, without anyone watching the cursor. False when the shell
  // cannot shape its window's input; the click-through test then polls the cursor instead.
  virtual bool set_input_shape(const std::optional<std::vector<std::array<double, 4>>>& rects) {
    (void)rects;
    return false;
  }
  // Whether the last `set_input_shape` is in force, so the polling test has nothing to do.
  virtual bool input_shaped() { return false; }

  // Monitors in the shell's order; none when the list cannot be read.
  virtual std::optional<std::vector<MonitorInfo>> monitors() = 0;
  // The primary monitor; none when there is none or it cannot be read.
  virtual std::optional<MonitorInfo> primary_monitor() = 0;
  // The primary monitor's scale factor alone; none as above. The click-through test asks for
  // it 25 times a second, so a shell may answer it without reading the whole monitor.
  virtual std::optional<double> primary_scale() {
    std::optional<MonitorInfo> primary = primary_monitor();
    return primary ? std::optional<double>(primary->scale) : std::nullopt;
  }
  // Takes the process out of the taskbar and the pager (the accessory application of other
  // desktops). Failures are ignored.
  virtual void make_accessory() = 0;
  // Calls `fn` on the main thread every `period` until it returns false. The click-through test
  // reads the window through the toolkit, so it runs there rather than on a thread.
  virtual void run_every(std::chrono::milliseconds period, std::function<bool()> fn) = 0;

  // The cursor in physical pixels; none when it cannot be read.
  virtual std::optional<PointF> cursor_position() = 0;
};

// Runs `fn` on the main thread and waits for its answer. Never call it on the main thread, and
// never while holding a lock of `Core`.
template <class F>
auto call_on_main(WindowShell& shell, F fn) -> decltype(fn()) {
  using R = decltype(fn());
  std::promise<R> done;
  auto fut = done.get_future();
  shell.post([&]() {
    if constexpr (std::is_void_v<R>) {
      fn();
      done.set_value();
    } else {
      done.set_value(fn());
    }
  });
  return fut.get();
}

}  // namespace zimo
