// Classification of one vector: the literal enumeration (bubble sort, walk
// over all t! leaves) against the direct class number (stable ranks, O(t^2)).
#include <benchmark/benchmark.h>

#include <random>

#include "patterntest/classification.h"
#include "patterntest/literal_classification.h"

namespace {

extendedvektor randomSeries(std::size_t n) {
  std::mt19937_64 random(42);
  extendedvektor series(n + 1, 0.0L);
  for (std::size_t i = 1; i <= n; ++i) series[i] = static_cast<long double>(random()) / 7.0L;
  return series;
}

// Enough vectors that a run of the literal form takes measurable time.
std::int32_t vectorsFor(int t) {
  return t <= 6 ? 2000 : t == 7 ? 200 : t == 8 ? 20 : 2;
}

void BM_Literal(benchmark::State& s) {
  const int t = static_cast<int>(s.range(0));
  const std::int32_t k = vectorsFor(t);
  const extendedvektor series = randomSeries(static_cast<std::size_t>(k * t));
  patterntest::ClassificationState state;
  for (auto _ : s) {
    patterntest::countPatternsLiteral(state, series, t, k);
    benchmark::DoNotOptimize(state.classCounts.data());
  }
  s.counters["vectors"] =
      benchmark::Counter(static_cast<double>(k) * s.iterations(), benchmark::Counter::kIsRate);
}

void BM_Direct(benchmark::State& s) {
  const int t = static_cast<int>(s.range(0));
  const std::int32_t k = 20000;
  const extendedvektor series = randomSeries(static_cast<std::size_t>(k * t));
  patterntest::ClassificationState state;
  patterntest::countPatterns(state, series, t, 0);
  for (auto _ : s) {
    // Classification only: the counts are extended from zero vectors, so the
    // t! rows are not re-initialised inside the timed loop.
    state.vectorCount = 0;
    patterntest::extendPatterns(state, series, k);
    benchmark::DoNotOptimize(state.classCounts.data());
  }
  s.counters["vectors"] =
      benchmark::Counter(static_cast<double>(k) * s.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Literal)->DenseRange(2, 9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct)->DenseRange(2, 9)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
