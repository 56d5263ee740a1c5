// Cost of the service request layer: 1,000 sequential `post_json` calls to the fake service over
// one kept-alive connection, beside the same 1,000 requests made by the curl command line tool
// in one process (`curl --parallel --parallel-max 1 --config ...`), so the layer's own cost over
// the transfer itself shows. Measures and prints; never fails on time.
//
//   cmake -B build-bench -DZIMO_BENCH=ON -DZIMO_SHELL=OFF && cmake --build build-bench
//   build-bench/post_json_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fake_service.h"
#include "service/api.h"

namespace {

using namespace zimo;
using Micros = std::chrono::duration<double, std::micro>;

constexpr int kRequests = 1000;
const SecretString kToken("zdt" + std::string(43, 'b'));
const Json kBody = {{"chain", "base"}, {"token", "0x4200000000000000000000000000000000000006"}};

// Builds the fake service's options with only the TLS flag set, so the plain and TLS runs differ
// in nothing else.
test::FakeServiceOptions options(bool tls) {
  test::FakeServiceOptions o;
  o.tls = tls;
  return o;
}

// Sorts its own copy, then takes the median at index size/2 and the p99 at size*99/100: for 1,000
// timings these are entries 500 and 990. It needs at least one timing, which is why BM_CurlTool
// checks before calling it.
void report(benchmark::State& state, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double v : us)
    sum += v;
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["mean_us"] = sum / static_cast<double>(us.size());
  state.counters["requests"] = static_cast<double>(us.size());
}

void BM_PostJson(benchmark::State& state) {
  // Arg(0) gives the plain run and Arg(1) the TLS run.
  const bool tls = state.range(0) != 0;
  test::FakeService svc(options(tls));
  // The client gets the fake service's CA in PEM form, so in the TLS run it can verify the
  // service's certificate.
  auto client = HttpClient::create(svc.origin(), HttpClientTestOptions{svc.ca_pem(), {}}).value();
  std::vector<double> us;
  for (auto _ : state) {
    // Clearing here means only the last iteration's timings reach report; with Iterations(1), that
    // is the single run.
    us.clear();
    for (int i = 0; i < kRequests; ++i) {
      auto start = std::chrono::steady_clock::now();
      auto r = post_json(*client, kToken, "/api/desktop/scan", kBody);
      us.push_back(Micros(std::chrono::steady_clock::now() - start).count());
      if (!r) {
        state.SkipWithError(r.error().message.c_str());
        return;
      }
    }
  }
  // Each distinct client port the fake service recorded is one TCP connection, so a count of 1
  // means the connection was kept alive for all 1,000 requests.
  std::set<int> ports;
  for (const auto& r : svc.requests())
    ports.insert(r.remote_port);
  state.counters["connections"] = static_cast<double>(ports.size());
  report(state, us);
}

void BM_CurlTool(benchmark::State& state) {
  const bool tls = state.range(0) != 0;
  test::FakeService svc(options(tls));
  // The process id in the directory name keeps two concurrent runs from writing each other's
  // files.
  auto dir = std::filesystem::temp_directory_path() / ("zimo-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto config = dir / "requests.conf";
  auto ca = dir / "ca.pem";
  std::ofstream(ca) << svc.ca_pem();
  {
    // Quotes and backslashes are escaped inside a quoted config value.
    std::string data;
    // For example, {"chain":"base"} is written as {\"chain\":\"base\"}.
    for (char c : to_compact(kBody)) {
      if (c == '"' || c == '\\')
        data += '\\';
      data += c;
    }
    std::ofstream out(config);
    for (int i = 0; i < kRequests; ++i) {
      // In a curl config, "next" starts a new block of options, so each of the 1,000 URLs carries
      // its own body and headers.
      if (i > 0)
        out << "next\n";
      // write-out prints each transfer's total time in seconds, one per line, and the fscanf loop
      // below reads these back.
      out << "url = \"" << svc.origin() << "/api/desktop/scan\"\n"
          << "data = \"" << data << "\"\n"
          << "header = \"authorization: Bearer " << kToken.str() << "\"\n"
          << "header = \"content-type: application/json\"\n"
          << "user-agent = \"ZimoDesktop/0.3.1\"\n"
          << "http1.1\n"
          << "output = \"/dev/null\"\n"
          << "write-out = \"%{time_total}\\n\"\n";
      // Only the TLS run needs the CA file, which was written out above.
      if (tls)
        out << "cacert = \"" << ca.string() << "\"\n";
    }
  }
  // With --parallel-max 1, the transfers run one at a time inside a single curl process, matching
  // the sequential post_json loop.
  std::string cmd =
      "curl --silent --show-error --parallel --parallel-max 1 --config '" + config.string() + "'";
  std::vector<double> us;
  for (auto _ : state) {
    us.clear();
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
      state.SkipWithError("cannot run curl");
      break;
    }
    double seconds = 0;
    while (std::fscanf(p, "%lf", &seconds) == 1)
      us.push_back(seconds * 1e6);
    // A nonzero exit status or any count other than kRequests fails the run, so a partial set of
    // timings is never reported.
    if (::pclose(p) != 0 || us.size() != static_cast<std::size_t>(kRequests)) {
      state.SkipWithError("curl did not finish every request");
      break;
    }
  }
  std::filesystem::remove_all(dir);
  std::set<int> ports;
  for (const auto& r : svc.requests())
    ports.insert(r.remote_port);
  state.counters["connections"] = static_cast<double>(ports.size());
  // Skipped when curl could not be run, because report needs at least one timing.
  if (!us.empty())
    report(state, us);
}

// Each benchmark runs once plain and once over TLS, labelled by the argument name "tls".
BENCHMARK(BM_PostJson)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("tls")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlTool)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("tls")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
