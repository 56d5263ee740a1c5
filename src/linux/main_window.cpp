#include "linux/main_window.h"

#include <string>

namespace zimo::linux_shell {

void fix_window_size(GtkWindow* window, int width, int height) {
  // A non-resizable GtkWindow takes its child's natural size, and a web view's natural size is
  // its current one, so the window could never shrink. Instead the window stays resizable for
  // GTK and equal minimum and maximum hints keep the user (and the window manager) from
  // resizing it, which is all that non-resizable means to X11.
  GdkGeometry fixed{};
  fixed.min_width = fixed.max_width = width;
  fixed.min_height = fixed.max_height = height;
  gtk_window_set_geometry_hints(window, nullptr, &fixed,
                                GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_widget_set_size_request(GTK_WIDGET(window), width, height);
  gtk_window_resize(window, width, height);
}

GtkWindow* create_main_window(const AppContext& context, WebKitWebView* view) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, std::string(context.window_title).c_str());
  gtk_widget_set_name(widget, std::string(context.window_label).c_str());

  // See-through outside what the page paints: an alpha visual (when the screen has one), no
  // theme background, and a web view that clears to transparent.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget)))
    gtk_widget_set_visual(widget, rgba);
  gtk_widget_set_app_paintable(widget, TRUE);

  // Undecorated GTK windows draw no frame and no shadow.
  gtk_window_set_decorated(window, FALSE);
  fix_window_size(window, context.window_width, context.window_height);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_stick(window);
  // The accessory application of other desktops: no taskbar entry, no pager entry.
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_accept_focus(window, TRUE);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  // Realized but not shown: `ready` shows it, and click-through can be set before that.
  gtk_widget_realize(widget);
  return window;
}

}  // namespace zimo::linux_shell
