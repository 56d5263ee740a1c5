#include "linux/gtk_shell.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app_context.h"
#include "app/bridge.h"
#include "linux/gobject_ptr.h"
#include "linux/main_loop.h"
#include "linux/main_window.h"

namespace zimo::linux_shell {

namespace {

constexpr const char* kNoWindow = "window main not found";

// How long a frame change may wait for the page's rectangles before the last ones come back:
// the page sends none when they did not change, and a page busy with its first paint under a
// software renderer has been seen to answer 1.3 s late.
constexpr guint kSettleMs = 2000;

bool same_rect(const GdkRectangle& a, const GdkRectangle& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// GDK speaks logical units; the core's window-shell contract speaks physical pixels, which are
// logical units times the scale factor.
PixelRect physical(const GdkRectangle& r, int scale) {
  auto size = [&](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v) * scale; };
  return PixelRect{r.x * scale, r.y * scale, size(r.width), size(r.height)};
}

MonitorInfo monitor_info(GdkMonitor* monitor) {
  GdkRectangle frame{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &frame);
  gdk_monitor_get_workarea(monitor, &work);
  int scale = gdk_monitor_get_scale_factor(monitor);
  MonitorInfo info;
  // On X11 the model is the output's name ("HDMI-1"), the closest thing GDK has to one.
  if (const char* model = gdk_monitor_get_model(monitor); model && *model)
    info.name = model;
  info.frame = physical(frame, scale);
  info.work = physical(work, scale);
  info.scale = scale;
  return info;
}

// Main thread: the page's dispatcher answered, or the page was not there to answer; either way
// a failed emit is dropped.
void on_emitted(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value)
    g_object_unref(value);
  if (error)
    g_error_free(error);
}

}  // namespace

GtkShell::~GtkShell() {
  if (settle_timer_)
    g_source_remove(settle_timer_);
  if (window_)
    g_signal_handlers_disconnect_by_data(window_, this);
}

void GtkShell::attach(GtkWindow* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale_changed), this);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map_changed), this);
  g_signal_connect(window, "unmap-event", G_CALLBACK(on_map_changed), this);
}

// Main thread.
void GtkShell::on_destroy(GtkWidget*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->window_ = nullptr;
  shell->view_ = nullptr;
  shell->position_.reset();
}

// Main thread.
gboolean GtkShell::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkShell*>(self)->emit_now("window:focus", "true");
  return FALSE;
}

// Main thread.
gboolean GtkShell::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkShell*>(self)->emit_now("window:focus", "false");
  return FALSE;
}

// Main thread. Configure events also come for every resize; the page hears only of moves.
gboolean GtkShell::on_configure(GtkWidget*, GdkEvent* event, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->position_.reset();
  const GdkEventConfigure& c = event->configure;
  const bool moved = !shell->frame_ || shell->frame_->x != c.x || shell->frame_->y != c.y;
  shell->frame_ = GdkRectangle{c.x, c.y, c.width, c.height};
  if (shell->reshaping_ && same_rect(*shell->frame_, shell->target_)) {
    shell->arrived_ = true;
    shell->settle_shape_if_ready();
  }
  if (moved)
    shell->emit_now("window:moved", to_compact(Json{{"x", c.x}, {"y", c.y}}));
  return FALSE;
}

// Main thread.
gboolean GtkShell::on_map_changed(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkShell*>(self)->position_.reset();
  return FALSE;
}

// Main thread.
void GtkShell::on_scale_changed(GObject* object, GParamSpec*, gpointer self) {
  static_cast<GtkShell*>(self)->position_.reset();
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(object));
  static_cast<GtkShell*>(self)->emit_now("window:scale", to_compact(Json(double(scale))));
}

void GtkShell::post(std::function<void()> fn) {
  post_to_main(std::move(fn));
}

void GtkShell::emit(std::string_view event, const Json& payload) {
  post_to_main(
      [this, event = std::string(event), text = to_compact(payload)] { emit_now(event, text); });
}

void GtkShell::emit_now(const std::string& event, const std::string& payload) {
  if (!view_)
    return;
  // Events carry state the page alone may see: never to anything but our own document.
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri || !is_page_document(uri))
    return;
  // The name and the payload travel as arguments, never as script text.
  static const std::string body =
      "window." + std::string(kBridgeEmitFunction) + "(event, payload);";
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.c_str()));
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1,
                                                 g_variant_builder_end(&args), nullptr, nullptr,
                                                 nullptr, on_emitted, nullptr);
}

void GtkShell::exit(int status) {
  post_to_main([this, status] {
    exit_status_ = status;
    gtk_main_quit();
  });
}

bool GtkShell::main_window_exists() {
  return window_ != nullptr;
}

bool GtkShell::main_window_visible() {
  return window_ && gtk_widget_get_visible(GTK_WIDGET(window_));
}

std::expected<void, std::string> GtkShell::show_main() {
  if (!window_)
    return std::unexpected(std::string(kNoWindow));
  position_.reset();
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}

std::expected<void, std::string> GtkShell::hide_main() {
  if (!window_)
    return std::unexpected(std::string(kNoWindow));
  position_.reset();
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

std::expected<void, std::string> GtkShell::focus_main() {
  if (!window_)
    return std::unexpected(std::string(kNoWindow));
  gtk_window_present_with_time(window_, gtk_get_current_event_time());
  if (view_)
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  return {};
}

void GtkShell::begin_drag() {
  if (!window_ || !gtk_widget_get_visible(GTK_WIDGET(window_)))
    return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer)
    return;
  gint x = 0;
  gint y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
}

std::optional<double> GtkShell::window_scale() {
  if (!window_)
    return std::nullopt;
  return double(gtk_widget_get_scale_factor(GTK_WIDGET(window_)));
}

std::optional<PointI> GtkShell::window_position() {
  if (!window_)
    return std::nullopt;
  if (!position_) {
    gint x = 0;
    gint y = 0;
    gtk_window_get_position(window_, &x, &y);
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    position_ = PointI{x * scale, y * scale};
  }
  return position_;
}

std::expected<void, std::string> GtkShell::set_window_size(double w, double h) {
  if (!window_)
    return std::unexpected(std::string(kNoWindow));
  position_.reset();
  target_.width = static_cast<int>(std::lround(w));
  target_.height = static_cast<int>(std::lround(h));
  fix_window_size(window_, target_.width, target_.height);
  return {};
}

std::expected<void, std::string> GtkShell::set_window_position(double x, double y) {
  if (!window_)
    return std::unexpected(std::string(kNoWindow));
  position_.reset();
  target_.x = static_cast<int>(std::lround(x));
  target_.y = static_cast<int>(std::lround(y));
  // GTK moves a mapped window at once but resizes it only at its next layout, so a window that
  // grows up and to the left (the panel opening above the mascot) would stand for a moment at
  // its new place with its old size, away from the pointer over the mascot; where no window
  // manager gives the focus, that alone takes the focus away. One request does both.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  const bool mapped = gdk_window && gtk_widget_get_mapped(GTK_WIDGET(window_));
  // Where the window stands now: as its last configure event had it, else as X has it.
  std::optional<PointI> from;
  if (frame_) {
    from = PointI{frame_->x, frame_->y};
  } else if (mapped) {
    gint fx = 0;
    gint fy = 0;
    gdk_window_get_origin(gdk_window, &fx, &fy);
    from = PointI{fx, fy};
  }
  if (mapped && target_.width > 0 && target_.height > 0)
    gdk_window_move_resize(gdk_window, target_.x, target_.y, target_.width, target_.height);
  // After the new size, which the X server clips a new input shape to.
  begin_reshape(from);
  gtk_window_move(window_, target_.x, target_.y);
  return {};
}

std::expected<void, std::string> GtkShell::set_ignore_cursor_events(bool ignore) {
  if (!window_)
    return std::unexpected(std::string(kNoWindow));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk_window)
    return std::unexpected(std::string("window main is not realized"));
  if (ignore) {
    // An empty input shape: every click falls through to what lies below.
    cairo_region_t* empty = cairo_region_create();
    gdk_window_input_shape_combine_region(gdk_window, empty, 0, 0);
    cairo_region_destroy(empty);
  } else {
    gdk_window_input_shape_combine_region(gdk_window, nullptr, 0, 0);
  }
  return {};
}

bool GtkShell::set_input_shape(const std::optional<std::vector<std::array<double, 4>>>& rects) {
  GdkWindow* gdk_window = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  GdkDisplay* display = gdk_window ? gdk_window_get_display(gdk_window) : nullptr;
  if (!display || !gdk_display_supports_input_shapes(display)) {
    shaped_ = false;
    return false;
  }
  hit_ = rects;
  shaped_ = true;
  if (reshaping_) {
    hit_since_change_ = true;
    settle_shape_if_ready();
  } else {
    apply_shape(hit_);
  }
  return true;
}

// The page's rectangles belong to the window's new frame and come after it, once the page has
// heard that the frame was taken; for a moment either the old rectangles or the new ones would
// stand in the wrong place. Where no window manager gives the focus, a pointer that falls
// outside them takes the focus away, and the open panel closes under it. So while the frame
// changes, the window takes input both where the rectangles stood on screen before the move
// (the mascot stays put while a popup opens beside it) and where they stand if the page's
// content moved with the window (a stroll step); the exact shape returns once the window stands
// at its new frame and the page has sent its rectangles for it.
void GtkShell::begin_reshape(std::optional<PointI> from) {
  if (!shaped_ || !hit_ || !from || (frame_ && same_rect(*frame_, target_)))
    return;
  const double dx = from->x - target_.x;
  const double dy = from->y - target_.y;
  if (dx == 0 && dy == 0 && !reshaping_)
    return;  // the origin stays, and so do the rectangles until the page sends new ones
  std::vector<std::array<double, 4>> both = *hit_;
  for (const auto& [x, y, w, h] : *hit_)
    both.push_back({x + dx, y + dy, w, h});
  apply_shape(both);
  reshaping_ = true;
  arrived_ = false;
  hit_since_change_ = false;
  if (settle_timer_)
    g_source_remove(settle_timer_);
  settle_timer_ = g_timeout_add(kSettleMs, on_settle_timeout, this);
}

void GtkShell::settle_shape_if_ready() {
  if (arrived_ && hit_since_change_)
    settle_shape();
}

void GtkShell::settle_shape() {
  reshaping_ = false;
  if (settle_timer_) {
    g_source_remove(settle_timer_);
    settle_timer_ = 0;
  }
  apply_shape(hit_);
}

gboolean GtkShell::on_settle_timeout(gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->settle_timer_ = 0;
  shell->settle_shape();
  return G_SOURCE_REMOVE;
}

void GtkShell::apply_shape(const std::optional<std::vector<std::array<double, 4>>>& rects) {
  GdkWindow* gdk_window = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  if (!gdk_window)
    return;
  if (!rects) {
    gdk_window_input_shape_combine_region(gdk_window, nullptr, 0, 0);
    return;
  }
  cairo_region_t* region = cairo_region_create();
  for (const auto& [x, y, w, h] : *rects) {
    // The pointer sits on whole pixels: pixel p is inside when x <= p < x + w, the polling
    // test's rule. Far beyond any screen is as good as infinite.
    auto edge = [](double v) { return std::clamp(std::ceil(v), -1e7, 1e7); };
    double x0 = edge(x);
    double y0 = edge(y);
    double x1 = edge(x + w);
    double y1 = edge(y + h);
    if (x1 <= x0 || y1 <= y0)
      continue;
    cairo_rectangle_int_t r{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
    cairo_region_union_rectangle(region, &r);
  }
  gdk_window_input_shape_combine_region(gdk_window, region, 0, 0);
  cairo_region_destroy(region);
}

std::optional<std::vector<MonitorInfo>> GtkShell::monitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return std::nullopt;
  std::vector<MonitorInfo> out;
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    if (GdkMonitor* m = gdk_display_get_monitor(display, i))
      out.push_back(monitor_info(m));
  }
  return out;
}

std::optional<MonitorInfo> GtkShell::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* m = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!m)
    return std::nullopt;
  return monitor_info(m);
}

std::optional<double> GtkShell::primary_scale() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* m = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!m)
    return std::nullopt;
  // GDK keeps the monitors' scale factors; only the work area would need the X server.
  return double(gdk_monitor_get_scale_factor(m));
}

std::optional<PointF> GtkShell::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer)
    return std::nullopt;
  gdouble x = 0;
  gdouble y = 0;
  gdk_device_get_position_double(pointer, nullptr, &x, &y);
  // The hit test divides the cursor by the primary monitor's factor, so that is the factor
  // that turns GDK's logical position back into physical pixels.
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  int scale = primary ? gdk_monitor_get_scale_factor(primary) : 1;
  return PointF{x * scale, y * scale};
}

// X11 has no process-wide activation policy: an accessory application is one whose windows stay
// out of the taskbar and the pager.
void GtkShell::make_accessory() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w->data), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(w->data), TRUE);
  }
  g_list_free(windows);
}

void GtkShell::run_every(std::chrono::milliseconds period, std::function<bool()> fn) {
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(period.count()),
      [](gpointer data) -> gboolean {
        return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      new std::function<bool()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
}

}  // namespace zimo::linux_shell
