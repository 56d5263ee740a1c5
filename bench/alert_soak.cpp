// Soak run of the alert stream: the fake service on loopback sends alerts at a steady rate
// (100 a second for 300 s unless told otherwise) while the core reads them on its real clock,
// with window `main` hidden so every alert also goes through the notifier. Prints the alerts
// received against those sent, the delay from the service queueing a block on the open stream
// to the "alert" event leaving the core (median, 99th percentile, worst), and the process's
// resident memory at the start and the end. Measures and prints; never fails on time.
//
//   cmake -B build-bench -DZIMO_BENCH=ON -DZIMO_SHELL=OFF && cmake --build build-bench
//   build-bench/alert_soak [seconds=300] [alerts per second=100]

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/startup.h"
#include "app/tasks/alert_stream.h"
#include "fake_service.h"
#include "fakes.h"
#include "linux/system_clock.h"

namespace {

using namespace zimo;
using Steady = std::chrono::steady_clock;

std::int64_t steady_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now().time_since_epoch())
      .count();
}

// "VmRSS" or "VmHWM" of this process, in KiB.
long status_kib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key + ":"))
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  }
  return -1;
}

// Keeps only what the run reports: the delay of every alert.
class SoakShell final : public WindowShell {
 public:
  void post(std::function<void()> fn) override { fn(); }
  void emit(std::string_view event, const Json& payload) override {
    if (event != "alert")
      return;
    const std::int64_t now = steady_us();
    std::lock_guard<std::mutex> hold(mutex_);
    if (payload.is_object() && payload.contains("sentUs"))
      delays_us.push_back(now - payload["sentUs"].get<std::int64_t>());
  }
  void exit(int) override {}
  bool main_window_exists() override { return true; }
  bool main_window_visible() override { return false; }
  std::expected<void, std::string> show_main() override { return {}; }
  std::expected<void, std::string> hide_main() override { return {}; }
  std::expected<void, std::string> focus_main() override { return {}; }
  std::optional<double> window_scale() override { return 1.0; }
  std::optional<PointI> window_position() override { return PointI{}; }
  std::expected<void, std::string> set_window_size(double, double) override { return {}; }
  std::expected<void, std::string> set_window_position(double, double) override { return {}; }
  std::expected<void, std::string> set_ignore_cursor_events(bool) override { return {}; }
  std::optional<std::vector<MonitorInfo>> monitors() override { return std::nullopt; }
  std::optional<MonitorInfo> primary_monitor() override { return std::nullopt; }
  std::optional<PointF> cursor_position() override { return std::nullopt; }

  std::vector<std::int64_t> take() {
    std::lock_guard<std::mutex> hold(mutex_);
    return delays_us;
  }

 private:
  std::mutex mutex_;
  std::vector<std::int64_t> delays_us;
};

class CountingNotifier final : public Notifier {
 public:
  void notify(const std::string&, const std::string&) override { shown.fetch_add(1); }
  std::atomic<long> shown{0};
};

double ms(std::int64_t us) {
  return static_cast<double>(us) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 300;
  const long rate = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 100;
  if (seconds <= 0 || rate <= 0) {
    fmt::print(stderr, "usage: alert_soak [seconds] [alerts per second]\n");
    return 2;
  }

  test::FakeService svc;
  SystemClock clock;
  SoakShell shell;
  CountingNotifier notifier;
  test::FakeKeychain keychain;
  test::FakeBiometrics biometrics;
  test::FakeDialogs dialogs;
  test::FakePasteboard pasteboard;
  test::FakeScreenLock screen_lock;
  test::FakeUrlOpener url_opener;
  test::FakeMenus menus;
  Platform platform{keychain,    biometrics, dialogs, notifier, pasteboard,
                    screen_lock, url_opener, shell,   clock,    menus};
  auto core = build_core(platform, svc.origin());
  if (!core) {
    fmt::print(stderr, "alert_soak: {}\n", core.error());
    return 1;
  }
  Runtime runtime(clock);
  App app{*core, platform, runtime, svc.origin()};
  app.core->vault_state.with([&](LockState& s) {
    s.vault = VaultFile{};
    s.unlocked = true;
    s.dek = Key32{};
    s.token = SecretString("zdt" + std::string(43, 'q'));
    s.last_activity = clock.wall_ms();
  });

  start_alert_stream(app);
  if (!svc.wait_for_streams(1, std::chrono::seconds(10))) {
    fmt::print(stderr, "alert_soak: the stream did not open\n");
    return 1;
  }
  const long rss_start = status_kib("VmRSS");

  const long total = seconds * rate;
  const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
  const auto begin = Steady::now();
  for (long i = 0; i < total; ++i) {
    std::this_thread::sleep_until(begin + i * period);
    const Json data = {{"at", clock.wall_ms()},
                       {"body", fmt::format("Sold 1,000 PEPE at ${}", i)},
                       {"ev", {{"e", "trade_fill"}}},
                       {"id", i},
                       {"kind", "fill"},
                       {"sentUs", steady_us()},
                       {"title", "🍌 Trade filled"}};
    svc.push("event: alert\ndata: " + to_compact(data) + "\n\n");
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the last ones in flight
  const long rss_end = status_kib("VmRSS");
  const long rss_peak = status_kib("VmHWM");

  app.core->stream_gen.fetch_add(1);
  clock.wake();
  runtime.wait_idle();

  std::vector<std::int64_t> delays = shell.take();
  std::sort(delays.begin(), delays.end());
  const auto at = [&](double q) {
    return delays.empty() ? 0.0 : ms(delays[static_cast<std::size_t>(q * (delays.size() - 1))]);
  };
  fmt::print("alert soak: {} s at {} alerts/s over {} connection(s)\n", seconds, rate,
             svc.requests_to("/api/desktop/alerts").size());
  fmt::print("  alerts sent {}, received {} ({} lost), notifications {}\n", total, delays.size(),
             total - static_cast<long>(delays.size()), notifier.shown.load());
  fmt::print("  delay service -> \"alert\" event: median {:.3f} ms, p99 {:.3f} ms, max {:.3f} ms\n",
             at(0.5), at(0.99), delays.empty() ? 0.0 : ms(delays.back()));
  fmt::print("  resident memory: start {} KiB, end {} KiB, peak {} KiB\n", rss_start, rss_end,
             rss_peak);
  return 0;
}
