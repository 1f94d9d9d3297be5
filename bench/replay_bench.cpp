// The exact advance of every particle over a window of time steps
// (x := dt vx + x, y := dt vy + y, t := t - dt, in extended precision), in
// nanoseconds per particle-step (CPU time): one particle's three chains at
// a time, as the straightforward loop does, against chains of several
// particles interleaved. Each step waits for the last one of its chain, and
// the x87 unit issues about one operation a cycle: one particle keeps three
// chains in flight, two particles' values no longer fit in the eight x87
// registers, so the interleaved forms split the chains by kind (event
// times six a pass, coordinates three a pass). Every variant is checked to
// give the same bits as the first. Arguments: particles, steps of the
// window.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "gasrun/engine/boundary_replay.h"

namespace {

using gasrun::TimeStep;
using Exact = gasrun::BoundaryReplay::Exact;
using Velocity = gasrun::BoundaryReplay::Velocity;

struct Gas {
  std::vector<TimeStep> steps;
  std::vector<Exact> from, to;
  std::vector<Velocity> velocity;
};

Gas gasOf(std::size_t particles, std::size_t steps) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  const auto extended = [&] {
    return static_cast<long double>(unit(random)) +
           static_cast<long double>(unit(random)) * 0x1p-60L;
  };
  Gas g;
  for (std::size_t s = 0; s < steps; ++s)
    g.steps.push_back(TimeStep::of(std::fabs(extended()) * 1e-6L));
  for (std::size_t j = 0; j < particles; ++j) {
    g.from.push_back({extended(), extended(), std::fabs(extended())});
    g.velocity.push_back({extended() * 500, extended() * 500});
  }
  g.to.resize(particles);
  return g;
}

long double stepOf(const TimeStep* s) {
  return static_cast<long double>(s->high) + static_cast<long double>(s->low);
}

// The straightforward loop: one particle's chains over the whole window,
// each step read as its two doubles (`split`) or as its extended value.
template <bool kSplit>
void oneChain(Gas& g) {
  const TimeStep *first = g.steps.data(), *end = first + g.steps.size();
  for (std::size_t j = 0; j < g.from.size(); ++j)
    g.to[j] =
        gasrun::replaySteps(first, end, kSplit, g.from[j], g.velocity[j].vx, g.velocity[j].vy);
}

// K particles' three chains in one loop, each step's dt computed once.
template <std::size_t K>
void interleaved(Gas& g) {
  const TimeStep *first = g.steps.data(), *end = first + g.steps.size();
  std::size_t j = 0;
  for (; j + K <= g.from.size(); j += K) {
    long double x[K], y[K], t[K], vx[K], vy[K];
    for (std::size_t k = 0; k < K; ++k) {
      x[k] = g.from[j + k].x;
      y[k] = g.from[j + k].y;
      t[k] = g.from[j + k].t;
      vx[k] = g.velocity[j + k].vx;
      vy[k] = g.velocity[j + k].vy;
    }
    for (const TimeStep* s = first; s != end; ++s) {
      const long double d = stepOf(s);
      for (std::size_t k = 0; k < K; ++k) {
        x[k] = d * vx[k] + x[k];
        y[k] = d * vy[k] + y[k];
        t[k] = t[k] - d;
      }
    }
    for (std::size_t k = 0; k < K; ++k) g.to[j + k] = {x[k], y[k], t[k]};
  }
  for (; j < g.from.size(); ++j)
    g.to[j] = gasrun::replaySteps(first, end, true, g.from[j], g.velocity[j].vx, g.velocity[j].vy);
}

// Chains of one kind at a time: the event times of six particles in one
// pass, then the coordinates of three chains a pass (position and velocity
// each), so that the x87 stack holds every chain of a pass.
template <bool kLoadExact>
void byCoordinate(Gas& g) {
  const auto stepOf = [](const TimeStep* s) {
    if constexpr (kLoadExact) {
      return s->exact;
    } else {
      return static_cast<long double>(s->high) + static_cast<long double>(s->low);
    }
  };
  const TimeStep *first = g.steps.data(), *end = first + g.steps.size();
  const std::size_t n = g.from.size();
  std::size_t j = 0;
  for (; j + 6 <= n; j += 6) {
    long double t0 = g.from[j].t, t1 = g.from[j + 1].t, t2 = g.from[j + 2].t, t3 = g.from[j + 3].t,
                t4 = g.from[j + 4].t, t5 = g.from[j + 5].t;
    for (const TimeStep* s = first; s != end; ++s) {
      const long double d = stepOf(s);
      t0 = t0 - d;
      t1 = t1 - d;
      t2 = t2 - d;
      t3 = t3 - d;
      t4 = t4 - d;
      t5 = t5 - d;
    }
    g.to[j].t = t0;
    g.to[j + 1].t = t1;
    g.to[j + 2].t = t2;
    g.to[j + 3].t = t3;
    g.to[j + 4].t = t4;
    g.to[j + 5].t = t5;
  }
  for (; j < n; ++j) {
    long double t = g.from[j].t;
    for (const TimeStep* s = first; s != end; ++s) t = t - stepOf(s);
    g.to[j].t = t;
  }
  // The 2n coordinate chains, three a pass: chain c is coordinate c % 2 of
  // particle c / 2.
  const auto position = [&](std::size_t c) -> long double& {
    return c % 2 == 0 ? g.to[c / 2].x : g.to[c / 2].y;
  };
  const auto start = [&](std::size_t c) { return c % 2 == 0 ? g.from[c / 2].x : g.from[c / 2].y; };
  const auto speed = [&](std::size_t c) {
    return c % 2 == 0 ? g.velocity[c / 2].vx : g.velocity[c / 2].vy;
  };
  std::size_t c = 0;
  for (; c + 3 <= 2 * n; c += 3) {
    long double p0 = start(c), p1 = start(c + 1), p2 = start(c + 2);
    const long double v0 = speed(c), v1 = speed(c + 1), v2 = speed(c + 2);
    for (const TimeStep* s = first; s != end; ++s) {
      const long double d = stepOf(s);
      p0 = d * v0 + p0;
      p1 = d * v1 + p1;
      p2 = d * v2 + p2;
    }
    position(c) = p0;
    position(c + 1) = p1;
    position(c + 2) = p2;
  }
  for (; c < 2 * n; ++c) {
    long double p = start(c);
    const long double v = speed(c);
    for (const TimeStep* s = first; s != end; ++s) p = stepOf(s) * v + p;
    position(c) = p;
  }
}

bool same(const std::vector<Exact>& a, const std::vector<Exact>& b) {
  for (std::size_t j = 0; j < a.size(); ++j)
    if (std::memcmp(&a[j].x, &b[j].x, 10) != 0 || std::memcmp(&a[j].y, &b[j].y, 10) != 0 ||
        std::memcmp(&a[j].t, &b[j].t, 10) != 0)
      return false;
  return true;
}

template <void (*Replay)(Gas&)>
void BM_Replay(benchmark::State& state) {
  Gas g = gasOf(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  oneChain<true>(g);
  const std::vector<Exact> expected = g.to;
  g.to.assign(g.to.size(), Exact{});
  Replay(g);
  if (!same(g.to, expected)) {
    state.SkipWithError("results differ from the straightforward loop");
    return;
  }
  for (auto _ : state) {
    Replay(g);
    benchmark::ClobberMemory();
  }
  const double particleSteps = static_cast<double>(state.range(0) * state.range(1));
  state.counters["ns/particle-step"] = benchmark::Counter(
      particleSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"particles", "steps"})->Args({2000, 32})->Args({2000, 64})->Args({128, 32});
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Replay, oneChain<true>)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Replay, oneChain<false>)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Replay, interleaved<2>)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Replay, byCoordinate<false>)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Replay, byCoordinate<true>)->Apply(sizes);
BENCHMARK_MAIN();
