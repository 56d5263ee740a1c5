// What the core adds to a chat request: 200 `chat` calls through the dispatcher (guard, history,
// counter and log line, request, proposal intake) beside 200 bare `post_json` calls with the
// same body to the same fake service, which answers at once. Measures and prints; never fails
// on time.
//
//   cmake -B build -DZIMO_BENCH=ON && cmake --build build --target chat_bench
//   build/chat_bench

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "fake_service.h"
#include "fakes.h"
#include "service/api.h"
#include "service/chat_request.h"

namespace {

using namespace zimo;
using Micros = std::chrono::duration<double, std::micro>;

constexpr int kCalls = 200;
const std::string kToken = "zdt" + std::string(43, 'c');

Json history() {
  Json turns = Json::array();
  for (int i = 0; i < 12; ++i)
    turns.push_back(Json{{"role", i % 2 ? "assistant" : "user"}, {"text", std::string(200, 'x')}});
  return turns;
}

Json reply() {
  Json proposal = {{"id", "p-bench-0001"},
                   {"intent",
                    {{"side", "buy"},
                     {"chain", "solana"},
                     {"symbol", "ABC"},
                     {"amount", 0.5},
                     {"token", "So1token"},
                     {"via", "bot"}}},
                   {"card", {{"verdictReason", "fine"}}}};
  return Json{{"text", "here you go"}, {"proposals", Json::array({proposal, proposal})}};
}

void answer_at_once(test::FakeService& svc) {
  test::ScriptedReply r;
  r.path = std::string(kChatPath);
  r.body = to_compact(reply());
  r.times = 1'000'000;
  svc.script(r);
}

void report(benchmark::State& state, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["calls"] = static_cast<double>(us.size());
}

// The log line goes to standard error once per call; keep it out of the printed table.
struct QuietStderr {
  int saved = ::dup(2);
  QuietStderr() {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(null);
  }
  ~QuietStderr() {
    ::dup2(saved, 2);
    ::close(saved);
  }
};

void BM_ChatCommand(benchmark::State& state) {
  test::FakeService svc;
  answer_at_once(svc);
  test::TestApp t(test::TestAppOptions{svc.origin(), {}});
  t.core().vault_state.with([](LockState& s) {
    s.vault = VaultFile{};
    s.unlocked = true;
    s.token = SecretString(kToken);
  });
  const Json args = {{"messages", history()}, {"focus", nullptr}};
  std::vector<double> us;
  QuietStderr quiet;
  for (auto _ : state) {
    us.clear();
    for (int i = 0; i < kCalls; ++i) {
      auto start = std::chrono::steady_clock::now();
      Reply r = t.call("chat", args);
      us.push_back(Micros(std::chrono::steady_clock::now() - start).count());
      if (!r) {
        state.SkipWithError(r.error().c_str());
        return;
      }
    }
  }
  report(state, us);
}

void BM_BarePostJson(benchmark::State& state) {
  test::FakeService svc;
  answer_at_once(svc);
  auto client = HttpClient::create(svc.origin(), HttpClientTestOptions{}).value();
  const SecretString token(kToken);
  std::vector<ChatTurn> turns;
  for (const Json& t : history())
    turns.push_back({t["role"].get<std::string>(), t["text"].get<std::string>()});
  const Json body = {{"messages", chat_history_json(turns)}, {"focus", nullptr}};
  std::vector<double> us;
  for (auto _ : state) {
    us.clear();
    for (int i = 0; i < kCalls; ++i) {
      auto start = std::chrono::steady_clock::now();
      auto r = post_json(*client, token, kChatPath, body);
      us.push_back(Micros(std::chrono::steady_clock::now() - start).count());
      if (!r) {
        state.SkipWithError(r.error().message.c_str());
        return;
      }
    }
  }
  report(state, us);
}

}  // namespace

BENCHMARK(BM_BarePostJson)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatCommand)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
