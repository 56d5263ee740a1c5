// What opening the wallet costs beyond the PIN check: one whole `wallet_open` (the secret check
// at the default Argon2id cost, the key pair, the challenge, the signature and the step-up
// against the fake service on loopback) beside the bare Argon2id call with the same cost. The
// ratio of the two medians is printed at the end. Measures and prints only; run:
// build-bench/wallet_open_bench (configure with -DZIMO_BENCH=ON).

#include <argon2.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "fake_service.h"
#include "lock_fixture.h"
#include "once_a_run.h"

namespace {

using namespace zimo;
using Steady = std::chrono::steady_clock;

constexpr Kdf kDefault{65536, 3, 1};

std::vector<double> open_ms, bare_ms;

double ms_since(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

void BM_WalletOpen(benchmark::State& state) {
  test::FakeService svc;
  test::LockApp t{test::TestAppOptions{svc.origin(), {}}};
  const Key32 dek = test::key_filled(9);
  t.install(test::make_vault(test::kPin, dek, {}, test::device_token(), kDefault), dek,
            test::device_token());
  if (!t.call("wallet_enable"))
    state.SkipWithError("wallet_enable failed");
  for (auto _ : state) {
    const auto start = Steady::now();
    auto opened = t.call("wallet_open", Json{{"secret", test::kPin}});
    open_ms.push_back(ms_since(start));
    if (!opened)
      state.SkipWithError(opened.error().c_str());
  }
}

void BM_Argon2idBare(benchmark::State& state) {
  std::array<std::uint8_t, 32> salt{};
  salt.fill(5);
  std::array<std::uint8_t, 32> out{};
  for (auto _ : state) {
    const auto start = Steady::now();
    if (argon2id_hash_raw(kDefault.t, kDefault.m, kDefault.p, test::kPin, std::strlen(test::kPin),
                          salt.data(), salt.size(), out.data(), out.size()) != ARGON2_OK)
      state.SkipWithError("argon2id_hash_raw failed");
    bare_ms.push_back(ms_since(start));
    benchmark::DoNotOptimize(out);
  }
}

ONCE_A_RUN(BM_WalletOpen);
ONCE_A_RUN(BM_Argon2idBare);

double median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double open = median(open_ms);
  const double bare = median(bare_ms);
  fmt::print("wallet_open median {:.1f} ms, bare Argon2id median {:.1f} ms, ratio {:.3f}\n", open,
             bare, bare > 0 ? open / bare : 0.0);
}
