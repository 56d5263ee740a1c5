#include "linux/setup_hooks.h"

#include <gtk/gtk.h>

#include "core/geometry.h"

namespace zimo::linux_shell {

namespace {

constexpr guint kHitTestMs = 40;

struct HitTest {
  App& app;
  HitTester tester;
};

// Main thread, every 40 ms for the life of the process.
gboolean on_hit_test(gpointer data) {
  auto* hit = static_cast<HitTest*>(data);
  hit->tester.pass(hit->app);
  return G_SOURCE_CONTINUE;
}

// Main thread. X11 has no process-wide activation policy: an accessory application is one whose
// windows stay out of the taskbar and the pager.
void make_accessory() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w->data), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(w->data), TRUE);
  }
  g_list_free(windows);
}

}  // namespace

SetupHooks linux_setup_hooks() {
  SetupHooks hooks;
  hooks.make_accessory = make_accessory;
  hooks.start_hit_test = [](App& app) {
    // The pass reads the window through GTK, so it runs on the main thread as a timer rather
    // than on a thread of its own. It lives as long as the process.
    g_timeout_add(kHitTestMs, on_hit_test, new HitTest{app, {}});
  };
  return hooks;
}

}  // namespace zimo::linux_shell
