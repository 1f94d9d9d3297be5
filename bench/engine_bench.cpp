// Events per second of the two engines, side by side in one run: the same
// seed, 300 K, a new gas for each iteration (set-up time not counted). Each
// run reports its rate per second of wall-clock time (`events/s`) and per
// second of CPU time of the whole process, every thread counted
// (`events/cpu-s`); the CPU column is the whole process's too. The fast
// engine runs on one thread (`threads:1`, its boundary replay on the event
// loop) and with the default threads (the replay on a second thread where
// the machine has a second core), at each vector width the machine can run.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "gasrun/engine/fast_engine.h"
#include "gasrun/engine/pair_screen.h"
#include "gasrun/engine/reference_engine.h"

namespace {

using gasrun::screen::VectorWidth;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double wallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

template <class MakeEngine>
void runEvents(benchmark::State& state, MakeEngine makeEngine) {
  const auto events = static_cast<std::int32_t>(state.range(0));
  std::int64_t processed = 0;
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = makeEngine();
    platform::UniformGenerator random(42);
    engine->setUp(300.0L, random);
    state.ResumeTiming();
    const double wall0 = wallSeconds(), cpu0 = cpuSeconds();
    for (std::int32_t n = 0; n < events; ++n) benchmark::DoNotOptimize(engine->eventStep());
    wall += wallSeconds() - wall0;
    cpu += cpuSeconds() - cpu0;
    processed += events;
    if constexpr (requires { engine->exactPairs(); }) {
      state.counters["exactPairs/event"] = static_cast<double>(engine->exactPairs()) / events;
      state.counters["screened/event"] = static_cast<double>(engine->screenedPairs()) / events;
    }
    state.PauseTiming();
    engine.reset();  // the replay thread's end is not timed
    state.ResumeTiming();
  }
  state.counters["events/s"] = static_cast<double>(processed) / wall;
  state.counters["events/cpu-s"] = static_cast<double>(processed) / cpu;
}

void BM_SetUp(benchmark::State& state) {
  for (auto _ : state) {
    gasrun::FastEngine engine;
    platform::UniformGenerator random(42);
    engine.setUp(300.0L, random);
  }
}

const char* widthName(VectorWidth w) {
  return w == VectorWidth::avx512 ? "avx512" : w == VectorWidth::avx2 ? "avx2" : "generic";
}

void eventCounts(benchmark::internal::Benchmark* b) {
  b->ArgName("events")
      ->Arg(10000)
      ->Arg(20000)
      ->Arg(100000)
      ->Arg(200000)
      ->Unit(benchmark::kSecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime()
      ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  eventCounts(benchmark::RegisterBenchmark("BM_Events<ReferenceEngine>", [](benchmark::State& s) {
    runEvents(s, [] { return std::make_unique<gasrun::ReferenceEngine>(); });
  }));
  for (const VectorWidth width : {VectorWidth::avx512, VectorWidth::avx2, VectorWidth::generic}) {
    if (width > gasrun::screen::machineVectorWidth()) continue;
    for (const bool oneThread : {true, false}) {
      const std::string name = std::string("BM_Events<FastEngine>/threads:") +
                               (oneThread ? "1" : "default") + "/width:" + widthName(width);
      eventCounts(benchmark::RegisterBenchmark(name.c_str(), [width,
                                                              oneThread](benchmark::State& s) {
        using Mode = gasrun::BoundaryReplay::Mode;
        // As the engine's default constructor chooses, at this width.
        const Mode mode =
            oneThread || std::thread::hardware_concurrency() < 2 ? Mode::onPost : Mode::ownThread;
        runEvents(s, [mode, width] { return std::make_unique<gasrun::FastEngine>(mode, width); });
      }));
    }
  }
  benchmark::RegisterBenchmark("BM_SetUp", BM_SetUp)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
