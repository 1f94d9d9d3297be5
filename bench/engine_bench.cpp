// Events per second of the two engines, side by side in one run: the same
// seed, 300 K, a new gas for each iteration (set-up time not counted). The
// rates are per second of wall-clock time: the fast engine's boundary
// replay runs on a second thread.
#include <benchmark/benchmark.h>

#include <type_traits>

#include "gasrun/engine/fast_engine.h"
#include "gasrun/engine/reference_engine.h"

namespace {

template <class Engine>
void BM_Events(benchmark::State& state) {
  const auto events = static_cast<std::int32_t>(state.range(0));
  std::int64_t processed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Engine engine;
    platform::UniformGenerator random(42);
    engine.setUp(300.0L, random);
    state.ResumeTiming();
    for (std::int32_t n = 0; n < events; ++n) benchmark::DoNotOptimize(engine.eventStep());
    processed += events;
    if constexpr (std::is_same_v<Engine, gasrun::FastEngine>) {
      state.counters["exactPairs/event"] = static_cast<double>(engine.exactPairs()) / events;
      state.counters["screened/event"] = static_cast<double>(engine.screenedPairs()) / events;
    }
  }
  state.counters["events/s"] =
      benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate);
}

void BM_SetUp(benchmark::State& state) {
  for (auto _ : state) {
    gasrun::FastEngine engine;
    platform::UniformGenerator random(42);
    engine.setUp(300.0L, random);
  }
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Events, gasrun::ReferenceEngine)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_Events, gasrun::FastEngine)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_SetUp)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
