#pragma once
// The window shell on GTK 3 and WebKitGTK: window `main` with its one web view, the monitors,
// the cursor, click-through, events to the page and the process exit.
//
// Threads: `post`, `emit` and `exit` from any thread; every other call on the main thread, as the
// interface says.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <optional>

#include "platform/window_shell.h"

namespace zimo::linux_shell {

class GtkShell final : public WindowShell {
 public:
  GtkShell() = default;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;
  ~GtkShell() override;

  // Main thread: takes window `main` and its web view once they exist, and starts forwarding the
  // window's focus, move and scale changes to the page.
  void attach(GtkWindow* window, WebKitWebView* view);

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // Main thread: starts a window move that follows the pointer, as a title bar would.
  void begin_drag();

  // The status passed to the last `exit`; 0 until then.
  int exit_status() const { return exit_status_.load(); }

  void post(std::function<void()> fn) override;
  void emit(std::string_view event, const Json& payload) override;
  void exit(int status) override;

  bool main_window_exists() override;
  bool main_window_visible() override;
  std::expected<void, std::string> show_main() override;
  std::expected<void, std::string> hide_main() override;
  std::expected<void, std::string> focus_main() override;
  std::optional<double> window_scale() override;
  std::optional<PointI> window_position() override;
  std::expected<void, std::string> set_window_size(double w, double h) override;
  std::expected<void, std::string> set_window_position(double x, double y) override;
  std::expected<void, std::string> set_ignore_cursor_events(bool ignore) override;
  bool set_input_shape(const std::optional<std::vector<std::array<double, 4>>>& rects) override;
  bool input_shaped() override { return shaped_; }
  std::optional<std::vector<MonitorInfo>> monitors() override;
  std::optional<MonitorInfo> primary_monitor() override;
  std::optional<double> primary_scale() override;
  std::optional<PointF> cursor_position() override;
  void make_accessory() override;
  void run_every(std::chrono::milliseconds period, std::function<bool()> fn) override;

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_scale_changed(GObject* object, GParamSpec* spec, gpointer self);
  static gboolean on_map_changed(GtkWidget* widget, GdkEvent* event, gpointer self);

  // Main thread: hands one event to the page's dispatcher.
  void emit_now(const std::string& event, const std::string& payload);

  // Main thread: the input shape while the window changes its frame (see gtk_shell.cpp).
  // `from`: the window's origin before the move, in logical points.
  void begin_reshape(std::optional<PointI> from);
  void settle_shape_if_ready();
  void settle_shape();
  void apply_shape(const std::optional<std::vector<std::array<double, 4>>>& rects);
  static gboolean on_settle_timeout(gpointer self);

  // Both belong to GTK's list of toplevels; they are cleared when the window is destroyed.
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // The window's position as `window_position` last read it from the X server (a few round
  // trips through the window manager's frame). It is dropped whenever the window may have
  // moved: every configure event (the window manager sends one for each move of its frame),
  // map and unmap, and each of our own moves, resizes, shows and hides.
  std::optional<PointI> position_;
  std::atomic<int> exit_status_{0};
  // The window's input is clipped to the page's hit rectangles by the X server.
  bool shaped_ = false;
  // The page's last rectangles (none: the whole window), in force unless a frame change is
  // under way.
  std::optional<std::vector<std::array<double, 4>>> hit_;
  // The frame last asked for (`place` sets the size, then the position), in logical points, and
  // what is still awaited of it.
  GdkRectangle target_{};
  // As the last configure event had it; the page hears of each change of its position.
  std::optional<GdkRectangle> frame_;
  bool reshaping_ = false;
  bool arrived_ = false;
  bool hit_since_change_ = false;
  guint settle_timer_ = 0;
};

}  // namespace zimo::linux_shell
