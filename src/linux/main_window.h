#pragma once
// Window `main`: transparent, undecorated, always on top, on every workspace, out of the taskbar
// and pager, not resizable by the user, created hidden.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app_context.h"

namespace zimo::linux_shell {

// Main thread. The window holds the view; GTK's list of toplevels owns the window.
GtkWindow* create_main_window(const AppContext& context, WebKitWebView* view);

// Main thread: gives the window exactly this size in logical points, which the user cannot
// change.
void fix_window_size(GtkWindow* window, int width, int height);

}  // namespace zimo::linux_shell
