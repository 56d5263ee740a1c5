// One pass of the click-through test against the real window shell on an X display, and the
// four window-shell queries it is made of. Needs $DISPLAY (bench/hit_test.sh provides one).

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>

#include "app/commands/geometry.h"
#include "fakes.h"
#include "linux/gtk_shell.h"

namespace zimo {
namespace {

using linux_shell::GtkShell;

// A real undecorated 84 x 128 window at (400, 300), attached to the GtkShell, with an App whose
// core has one click rectangle covering the window's top 64 rows.
struct Bench {
  Bench() {
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, "Zimo");
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_default_size(window, 84, 128);
    gtk_window_move(window, 400, 300);
    gtk_widget_show(GTK_WIDGET(window));
    shell.attach(window, nullptr);
    // Drains pending GTK events so the window is shown and placed before anything is measured.
    settle();
    app = std::make_unique<App>(
        App{std::make_shared<Core>(LockState{}, nullptr, false), platform, runtime, ""});
    // The point (420, 320) used below is (20, 20) inside the window and so falls inside this
    // rectangle.
    app->core->click_rects.with([](auto& r) { r = std::vector<HitRect>{{0, 0, 84, 64}}; });
  }
  static void settle() {
    while (gtk_events_pending())
      gtk_main_iteration();
  }
  // Warps the pointer in screen coordinates, then flushes the request to the X server and handles
  // the resulting events, so the next pass sees the new position.
  void pointer_at(int x, int y) {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), x, y);
    gdk_display_sync(display);
    settle();
  }

  // The fakes and the shell are declared before platform and runtime, which hold them, because
  // members are built in declaration order.
  test::FakeClock clock;
  test::FakeKeychain keychain;
  test::FakeBiometrics biometrics;
  test::FakeDialogs dialogs;
  test::FakeNotifier notifier;
  test::FakePasteboard pasteboard;
  test::FakeScreenLock screen_lock;
  test::FakeUrlOpener url_opener;
  test::FakeMenus menus;
  GtkShell shell;
  Platform platform{keychain,    biometrics, dialogs, notifier, pasteboard,
                    screen_lock, url_opener, shell,   clock,    menus};
  Runtime runtime{clock};
  GtkWindow* window = nullptr;
  std::unique_ptr<App> app;
};

// Built once, on first use, which happens after gtk_init_check in main; every benchmark shares
// this one window.
Bench& bench() {
  static Bench b;
  return b;
}

// The pointer far from the window: every pass decides click-through and changes nothing.
void BM_HitTestPass_PointerOutside(benchmark::State& state) {
  Bench& b = bench();
  b.pointer_at(10, 10);
  HitTester tester;
  for (auto _ : state)
    tester.pass(*b.app);
  benchmark::DoNotOptimize(tester.click_through);
}
BENCHMARK(BM_HitTestPass_PointerOutside);

// The pointer inside the hit rectangle.
void BM_HitTestPass_PointerInside(benchmark::State& state) {
  Bench& b = bench();
  b.pointer_at(420, 320);
  HitTester tester;
  for (auto _ : state)
    tester.pass(*b.app);
  benchmark::DoNotOptimize(tester.click_through);
}
BENCHMARK(BM_HitTestPass_PointerInside);

void BM_PrimaryScale(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(bench().shell.primary_scale());
}
BENCHMARK(BM_PrimaryScale);

void BM_WindowScale(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(bench().shell.window_scale());
}
BENCHMARK(BM_WindowScale);

void BM_CursorPosition(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(bench().shell.cursor_position());
}
BENCHMARK(BM_CursorPosition);

void BM_WindowPosition(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(bench().shell.window_position());
}
BENCHMARK(BM_WindowPosition);

}  // namespace
}  // namespace zimo

int main(int argc, char** argv) {
  // Forces the X11 backend because pointer warping needs an X display; without one, gtk_init_check
  // fails and the run stops.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "hit_test_bench: no X display\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
