#pragma once
// One run per repetition, ten repetitions, the median reported: for operations a user waits
// for once (an unlock, opening the wallet), not a loop's throughput.

#include <benchmark/benchmark.h>

#define ONCE_A_RUN(fn)                \
  BENCHMARK(fn)                       \
      ->Unit(benchmark::kMillisecond) \
      ->Iterations(1)                 \
      ->Repetitions(10)               \
      ->UseRealTime()                 \
      ->ReportAggregatesOnly(true)
