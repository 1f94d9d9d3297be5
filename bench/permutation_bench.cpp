// The permutation p of one test with B = 9999 and no sequential stop (the
// case of a small p, which draws all B permutations), against the plain
// loop: shuffle the values, classify them with the literal classification,
// compute the statistic. The plain loop is timed per permutation; its
// counter B9999_s is that time for 9999 permutations.
//
// Series: 100 000 values at t = 5 and 10^6 values at t = 3, each once with
// distinct values (uniform) and once with ties (Poisson counts, mean 2).
// BM_TiedPaths times the tied series on one thread by each way of drawing
// them: the fastest the machine has, the generic class draws (what a
// machine without AVX-512 runs), and the shuffle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "patterntest/chi_square.h"
#include "patterntest/literal_classification.h"
#include "patterntest/permutation_reference.h"

namespace {

extendedvektor seriesOf(std::int64_t n, bool tied) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> uniform;
  std::poisson_distribution<int> poisson(2.0);
  extendedvektor series(static_cast<std::size_t>(n) + 1, 0.0L);
  for (std::size_t i = 1; i <= static_cast<std::size_t>(n); ++i)
    series[i] = tied ? poisson(random) : uniform(random);
  return series;
}

// Arguments: values, t, tied (0 or 1), threads.
void BM_Permutations(benchmark::State& s) {
  const std::int64_t n = s.range(0);
  const auto t = static_cast<std::int32_t>(s.range(1));
  const auto k = static_cast<std::int32_t>(n / t);
  const extendedvektor series = seriesOf(n, s.range(2) != 0);
  patterntest::PermutationSettings settings;
  settings.permutations = 9999;
  settings.seed = 1;
  settings.stopAt = 0;
  settings.threads = static_cast<int>(s.range(3));
  for (auto _ : s) {
    const patterntest::PermutationResult result =
        patterntest::permutationTest(series, t, k, settings, platform::silentObserver());
    benchmark::DoNotOptimize(result.p);
  }
}

// Arguments: values, t, path (0 fastest, 1 generic class draws, 2 shuffle).
void BM_TiedPaths(benchmark::State& s) {
  using Paths = patterntest::PermutationSettings::TiedDraws;
  const std::int64_t n = s.range(0);
  const auto t = static_cast<std::int32_t>(s.range(1));
  const auto k = static_cast<std::int32_t>(n / t);
  const extendedvektor series = seriesOf(n, true);
  patterntest::PermutationSettings settings;
  settings.permutations = 9999;
  settings.seed = 1;
  settings.stopAt = 0;
  settings.threads = 1;
  settings.tiedDraws = s.range(2) == 0   ? Paths::fastest
                       : s.range(2) == 1 ? Paths::generic
                                         : Paths::shuffle;
  for (auto _ : s) {
    const patterntest::PermutationResult result =
        patterntest::permutationTest(series, t, k, settings, platform::silentObserver());
    benchmark::DoNotOptimize(result.p);
  }
}

// Arguments: values, t, tied (0 or 1). One iteration is one permutation.
void BM_PlainLoop(benchmark::State& s) {
  const std::int64_t n = s.range(0);
  const auto t = static_cast<std::int32_t>(s.range(1));
  const auto k = static_cast<std::int32_t>(n / t);
  const extendedvektor series = seriesOf(n, s.range(2) != 0);
  extendedvektor shuffled = series;
  std::mt19937_64 random(1);
  patterntest::LiteralClassificationState state;
  for (auto _ : s) {
    std::shuffle(shuffled.begin() + 1, shuffled.end(), random);
    patterntest::countPatternsLiteral(state, shuffled, t, k);
    benchmark::DoNotOptimize(patterntest::chiSquareStatistic(state.classCounts, t, k));
  }
  // Seconds for 9999 permutations: the inverse of the rate iterations / 9999.
  s.counters["B9999_s"] =
      benchmark::Counter(static_cast<double>(s.iterations()) / 9999.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void cases(benchmark::internal::Benchmark* b, bool withThreads) {
  for (const auto& [n, t] : {std::pair{100000, 5}, std::pair{1000000, 3}})
    for (const int tied : {0, 1}) {
      if (withThreads) {
        b->Args({n, t, tied, 1});
        b->Args({n, t, tied, 2});
      } else {
        b->Args({n, t, tied});
      }
    }
}

}  // namespace

BENCHMARK(BM_Permutations)
    ->Apply([](benchmark::internal::Benchmark* b) { cases(b, true); })
    ->ArgNames({"values", "t", "tied", "threads"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_TiedPaths)
    ->ArgsProduct({{100000}, {5}, {0, 1, 2}})
    ->ArgsProduct({{1000000}, {3}, {0, 1, 2}})
    ->ArgNames({"values", "t", "path"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_PlainLoop)
    ->Apply([](benchmark::internal::Benchmark* b) { cases(b, false); })
    ->ArgNames({"values", "t", "tied"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_MAIN();
