// What one clipboard look costs: the address test the quick menu and the 1.5 s clipboard poll
// run on the main thread, for a typical address, for text that is no address, and for a large
// clipboard (which the 64-byte cap must keep away from the patterns).
#include <benchmark/benchmark.h>

#include <string>

#include "app/commands/clipboard.h"
#include "app/prefs_file.h"

namespace {

void run(benchmark::State& state, const std::string& text) {
  for (auto _ : state)
    benchmark::DoNotOptimize(zimo::classify_address(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_EvmAddress(benchmark::State& s) {
  run(s, " 0x52908400098527886E0F7030069857D2E4169EE7\n");
}
void BM_SolanaAddress(benchmark::State& s) {
  run(s, "7EcDhSYGxXyscszYEp35KHN8vvw3svAuLKTzXwCFLtV");
}
void BM_PlainWords(benchmark::State& s) {
  run(s, "see you at noon");
}
void BM_OneMegabyte(benchmark::State& s) {
  run(s, std::string(1 << 20, 'x'));
}
void BM_OneMegabyteOfBlanksAround(benchmark::State& s) {
  run(s, std::string(1 << 19, ' ') + "0x52908400098527886E0F7030069857D2E4169EE7" +
             std::string(1 << 19, '\n'));
}
void BM_ReadPrefsText(benchmark::State& s) {
  const std::string text = R"({"clipboard":true,"calls":false})";
  for (auto _ : s)
    benchmark::DoNotOptimize(zimo::parse_prefs_file(text));
}

BENCHMARK(BM_EvmAddress);
BENCHMARK(BM_SolanaAddress);
BENCHMARK(BM_PlainWords);
BENCHMARK(BM_OneMegabyte);
BENCHMARK(BM_OneMegabyteOfBlanksAround);
BENCHMARK(BM_ReadPrefsText);

}  // namespace

BENCHMARK_MAIN();
