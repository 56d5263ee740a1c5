// The window's input shape on a real X display while the page moves the window around the
// mascot. scripts/test.d/26-display.sh runs it under Xvfb; without a display it skips.

#include "linux/gtk_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "linux/main_window.h"

// Xlib's macros (None, Bool, ...) break Google Test's own headers: these come last.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
// clang-format on

namespace zimo::linux_shell {
namespace {

using Rects = std::vector<std::array<int, 4>>;

// The X server's own record of where the window takes the pointer.
Rects input_shape(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  XSync(display, False);
  int count = 0;
  int ordering = 0;
  XRectangle* got =
      XShapeGetRectangles(display, GDK_WINDOW_XID(gdk_window), ShapeInput, &count, &ordering);
  Rects out;
  for (int i = 0; i < count; ++i)
    out.push_back({got[i].x, got[i].y, got[i].width, got[i].height});
  if (got)
    XFree(got);
  return out;
}

// Turns the loop until `done` or `limit` has passed.
template <class F>
bool turn_until(F done, std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    while (gtk_events_pending())
      gtk_main_iteration_do(FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(GtkShellInputShape, AFrameChangeKeepsTheRectanglesUnderThePointerUntilTheNewOnesStand) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    GTEST_SKIP() << "no X display";
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_decorated(window, FALSE);
  fix_window_size(window, 84, 128);
  gtk_window_move(window, 1700, 894);
  GtkShell shell;
  shell.attach(window, nullptr);
  gtk_widget_show(GTK_WIDGET(window));
  ASSERT_TRUE(turn_until([&] {
    gint x = 0, y = 0;
    gtk_window_get_position(window, &x, &y);
    return gtk_widget_get_mapped(GTK_WIDGET(window)) && x == 1700 && y == 894;
  }));

  ASSERT_TRUE(shell.set_input_shape(std::vector<std::array<double, 4>>{{10, 0, 64, 128}}));
  EXPECT_EQ(input_shape(window), (Rects{{10, 0, 64, 128}}));

  // The panel opens above: the window grows up and to the left in one request, and takes input
  // where the mascot stood on screen as well, until the page's rectangles for the new frame come
  // and the frame stands.
  const Rects both{{10, 0, 64, 128}, {210, 494, 64, 128}};
  ASSERT_TRUE(shell.set_window_size(356, 622));
  ASSERT_TRUE(shell.set_window_position(1500, 400));
  EXPECT_EQ(input_shape(window), both);
  ASSERT_TRUE(turn_until([&] {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk_window_get_width(w) == 356 && gdk_window_get_height(w) == 622;
  }));
  EXPECT_EQ(input_shape(window), both);
  ASSERT_TRUE(shell.set_input_shape(std::vector<std::array<double, 4>>{{8, 8, 340, 480}}));
  EXPECT_EQ(input_shape(window), (Rects{{8, 8, 340, 480}}));

  // A place to the frame the window already has changes nothing.
  ASSERT_TRUE(shell.set_window_size(356, 622));
  ASSERT_TRUE(shell.set_window_position(1500, 400));
  EXPECT_EQ(input_shape(window), (Rects{{8, 8, 340, 480}}));

  // A stroll step sends no new rectangles: they take in the step for a moment, then stand alone
  // again on their own.
  ASSERT_TRUE(shell.set_window_position(1490, 400));
  EXPECT_EQ(input_shape(window), (Rects{{8, 8, 350, 480}}));
  EXPECT_TRUE(turn_until(
      [&] {
        return input_shape(window) == Rects{{8, 8, 340, 480}};
      },
      std::chrono::milliseconds(4000)));
  gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace
}  // namespace zimo::linux_shell
