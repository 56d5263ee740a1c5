#include "linux/run.h"

#include <fmt/format.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/app.h"
#include "app/app_context.h"
#include "app/bridge.h"
#include "app/command_table.h"
#include "app/menus/quick_menu.h"
#include "app/setup.h"
#include "app/startup.h"
#include "linux/app_icons.h"
#include "linux/config_dir.h"
#include "linux/dbus_screen_lock.h"
#include "linux/gobject_ptr.h"
#include "linux/gtk_dialogs.h"
#include "linux/gtk_menus.h"
#include "linux/gtk_pasteboard.h"
#include "linux/gtk_shell.h"
#include "linux/libnotify_notifier.h"
#include "linux/main_window.h"
#include "linux/page_assets.h"
#include "linux/page_bridge.h"
#include "linux/page_view.h"
#include "linux/secret_keychain.h"
#include "linux/stand_ins.h"
#include "linux/system_clock.h"
#include "linux/xdg_url_opener.h"

namespace zimo::linux_shell {

namespace {

constexpr int kFatalStatus = 101;
constexpr int kUsageStatus = 2;
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// A start-up failure: one line on standard error, status 101. Nothing else runs.
[[noreturn]] void die(std::string_view message) {
  fmt::print(stderr, "zimo: {}\n", message);
  std::fflush(nullptr);
  _exit(kFatalStatus);
}

struct ContextJob {
  const AssetTable* assets = nullptr;
  std::optional<AppContext> context;
};

// The context thread (8 MiB stack).
void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  auto context = build_app_context(*job->assets);
  if (!context)
    die(fmt::format("the application context failed during creation: {}", context.error()));
  job->context = std::move(*context);
  return nullptr;
}

AppContext build_context_on_own_thread(const AssetTable& assets) {
  ContextJob job{&assets, std::nullopt};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0)
    die("unable to create thread with 8MiB stack");
  bool started = pthread_attr_setstacksize(&attr, kContextStack) == 0 &&
                 pthread_create(&thread, &attr, build_context, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started)
    die("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

struct OptionContextFree {
  void operator()(GOptionContext* c) const { g_option_context_free(c); }
};

// Our one option, plus GTK's own (--display and the like). None when the command line is bad.
std::optional<bool> parse_automation_flag(int& argc, char**& argv, bool allowed) {
  gboolean automation = FALSE;
  GOptionEntry entries[] = {{"automation", 0, 0, G_OPTION_ARG_NONE, &automation,
                             "Let a WebDriver session drive the page (test build only)", nullptr},
                            {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  std::unique_ptr<GOptionContext, OptionContextFree> options(g_option_context_new(nullptr));
  g_option_context_add_main_entries(options.get(), entries, nullptr);
  // GTK's options are parsed here too, without opening the display yet.
  g_option_context_add_group(options.get(), gtk_get_option_group(FALSE));
  GError* raw_error = nullptr;
  if (!g_option_context_parse(options.get(), &argc, &argv, &raw_error)) {
    GErrorPtr error(raw_error);
    fmt::print(stderr, "zimo: {}\n", error ? error->message : "bad command line");
    return std::nullopt;
  }
  if (argc > 1) {
    fmt::print(stderr, "zimo: unexpected argument {}\n", argv[1]);
    return std::nullopt;
  }
  if (automation && !allowed) {
    fmt::print(stderr, "zimo: --automation is only available in the test build\n");
    return std::nullopt;
  }
  return automation != FALSE;
}

// Main thread: the WebDriver session closed its window; the app goes with it.
void on_view_close(WebKitWebView*, gpointer shell) {
  auto* s = static_cast<GtkShell*>(shell);
  if (GtkWindow* window = s->window())
    gtk_widget_destroy(GTK_WIDGET(window));
  s->exit(0);
}

// Main thread: a polite request to end (a log-out, `kill`, Ctrl+C in a terminal, a closed
// terminal) ends the app as Quit does, so that what the run leaves behind is cleaned up.
gboolean on_end_signal(gpointer shell) {
  static_cast<GtkShell*>(shell)->exit(0);
  return G_SOURCE_CONTINUE;
}

[[noreturn]] void run(int argc, char** argv, const RunOptions& options) {
  std::optional<bool> automation = parse_automation_flag(argc, argv, options.developer_extras);
  if (!automation)
    _exit(kUsageStatus);

  // Everything below lives until the process ends: run never returns.
  SystemClock clock;
  GtkShell shell;
  SecretKeychain keychain;
  NoBiometrics biometrics;
  GtkDialogs dialogs(shell);
  LibnotifyNotifier notifier;
  GtkPasteboard pasteboard;
  DbusScreenLock screen_lock;
  XdgUrlOpener url_opener;
  GtkMenus menus(shell);
  Platform platform{keychain,    biometrics, dialogs, notifier, pasteboard,
                    screen_lock, url_opener, shell,   clock,    menus};

  // The HTTPS client, Touch ID, Core; the vault and the launch unlock are read by `setup_app`
  // on a worker, which the page's first status waits for a little.
  auto built = build_core(platform, options.origin);
  if (!built)
    die(built.error());
  std::shared_ptr<Core> core = std::move(*built);

  auto key = make_invoke_key();
  if (!key)
    die(fmt::format("invoke key: {}", key.error()));
  Runtime runtime(clock);
  App app{core, platform, runtime, options.origin};
  app.config_dir = app_config_dir();
  CommandTable table = build_command_table();
  // Main thread: the application-wide menu listener.
  menus.listen([&app](std::string_view id) { on_quick_menu(app, id); });
  PageBridge bridge(app, table, shell, std::move(*key));

  AppContext context = build_context_on_own_thread(page_assets());

  // The page places the window at absolute positions and shapes its input, which only X11 (or
  // XWayland under a Wayland session) allows.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = gdk_get_display_arg_name();
    if (!display)
      display = g_getenv("DISPLAY");
    die(fmt::format("error while running Zimo: cannot open display{}{}",
                    display && *display ? " " : "", display ? display : ""));
  }
  WebKitWebView* view = create_page_view(context, bridge, {options.developer_extras, *automation});
  if (options.test_commands)
    options.test_commands(table, menus, view);
  GtkWindow* window = create_main_window(context, view);
  set_default_window_icon(window);
  shell.attach(window, view);
  pasteboard.start();
  if (*automation)
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), &shell);
  load_page(view, context);

  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(signal, on_end_signal, &shell);

  if (auto setup = setup_app(app); !setup)
    die(fmt::format("setup failed: {}", setup.error()));

  gtk_main();
  menus.remove_tray_files();
  // Threads and tasks are not joined: they end with the process.
  std::fflush(nullptr);
  _exit(shell.exit_status());
}

// Set before any thread exists, so that the engine's processes inherit them; a value the user
// set is kept. The page is a small window that changes about twice a second. Painted by the
// engine's GPU path on a software GL stack (a virtual display, a machine without a GPU driver),
// each change woke a GPU painting thread and eight rasterizer threads in two processes, and that
// path's caches held much of the web process's memory; painting on the CPU and rasterizing on the
// calling thread spends less on both and draws the same pixels.
void tune_engine_rendering() {
  setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
  setenv("LP_NUM_THREADS", "0", 0);
}

}  // namespace

int program_main(int argc, char** argv, const RunOptions& options) {
  tune_engine_rendering();
  // A peer that closes its connection shows up as a write error, not as the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Secrets live in this process's memory: no core dumps, no debugger attach by other processes.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // The page's web and network processes are started by the toolkit and stay dumpable, yet hold
  // the secrets the page sends: a hard core-size limit of zero, set before any of them exists
  // and inherited by all, means none of the app's processes can write a core.
  const rlimit no_core{0, 0};
  if (setrlimit(RLIMIT_CORE, &no_core) != 0)
    fmt::print(stderr, "zimo: could not switch core dumps off: {}\n", std::strerror(errno));
  run(argc, argv, options);
}

}  // namespace zimo::linux_shell
