// The yardstick for the app's idle cost: the least a transparent, undecorated, always-on-top
// WebKitGTK window with an animated canvas can cost on this machine. bench/vs_bare.mjs runs it
// beside the app and prints the app's figures as ratios of these.
//
//   bare_engine                 idles until killed (the window shows once the page is ready)
//   bare_engine --roundtrip N   after ready, times N page-to-native round trips the way the app's
//                               page times its invokes, prints "roundtrip_ms <median>", exits
//
// Built by bench/vs_bare.mjs with the toolkit's own pkg-config flags; it links nothing of ours,
// so the comparison holds whatever the app does.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An 80 x 120 canvas redrawn 10 times a second with a picture that changes on every frame,
// roughly what a pixel mascot draws, inside a 100 x 140 window that is otherwise see-through.
const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; background: transparent; overflow: hidden; }
canvas { position: absolute; left: 10px; top: 10px; width: 80px; height: 120px;
         image-rendering: pixelated; }
</style></head><body><canvas id="c" width="80" height="120"></canvas><script>
const ctx = document.getElementById("c").getContext("2d");
let f = 0;
function draw() {
  ctx.clearRect(0, 0, 80, 120);
  for (let r = 0; r < 24; r++)
    for (let c = 0; c < 16; c++) {
      if ((r * 16 + c + f) % 3 === 0) continue;
      ctx.fillStyle = (r + c + f) % 2 ? "#dbe64e" : "#000000";
      ctx.fillRect(c * 5, r * 5, 5, 5);
    }
  f += 1;
}
draw();
setInterval(draw, 100);
const post = (v) => window.webkit.messageHandlers.bench.postMessage(v);
async function roundtrips(count) {
  const batch = 10, means = [];
  for (let i = 0; i < count; i += batch) {
    const t0 = performance.now();
    for (let j = 0; j < batch; j++) await post("ping");
    means.push((performance.now() - t0) / batch);
  }
  means.sort((a, b) => a - b);
  post("rt " + means[Math.floor(means.length / 2)]);
}
post("ready").then((n) => { if (n > 0) roundtrips(n); });
</script></body></html>)";

struct Bare {
  GtkWidget* window = nullptr;
  int roundtrips = 0;
};

// Main thread: every message is answered at once, so a round trip is the engine's own cost.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  char* text = jsc_value_to_string(value);
  std::string msg = text ? text : "";
  g_free(text);
  if (msg == "ready") {
    gtk_widget_show(bare->window);
  } else if (msg.rfind("rt ", 0) == 0) {
    std::printf("roundtrip_ms %s\n", msg.c_str() + 3);
    std::fflush(stdout);
    gtk_main_quit();
  }
  JSCValue* answer = jsc_value_new_number(jsc_value_get_context(value), bare->roundtrips);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Bare bare;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--roundtrip") == 0)
      bare.roundtrips = std::atoi(argv[i + 1]);
  }

  bare.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(bare.window);
  gtk_window_set_title(window, "ZimoBare");
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(bare.window)))
    gtk_widget_set_visual(bare.window, rgba);
  gtk_widget_set_app_paintable(bare.window, TRUE);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_default_size(window, 100, 140);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_stick(window);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  g_signal_connect(bare.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message),
                   &bare);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_object_unref(content);
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  gtk_widget_realize(bare.window);
  webkit_web_view_load_html(view, kPage, nullptr);

  gtk_main();
  return 0;
}
