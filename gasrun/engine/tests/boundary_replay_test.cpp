// The boundary replay against a particle-by-particle replay of the same
// steps, on its own thread and on the caller's: every exact state, its
// roundings and maxima; particles changed in the middle of a window; the
// floating-point flags of the other thread.
#include "gasrun/engine/boundary_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "gasrun/engine/tests/same_bits.h"

namespace gasrun {
namespace {

using Exact = BoundaryReplay::Exact;
using Velocity = BoundaryReplay::Velocity;
using Changed = BoundaryReplay::Changed;
using Boundary = BoundaryReplay::Boundary;

// The straightforward model: every particle stepped one time step after the
// other, a change taking effect at its step.
struct Model {
  std::vector<Exact> exact;
  std::vector<Velocity> velocity;
  void step(long double dt) {
    for (std::size_t j = 1; j < exact.size(); ++j) {
      exact[j].x = dt * velocity[j].vx + exact[j].x;
      exact[j].y = dt * velocity[j].vy + exact[j].y;
      exact[j].t = exact[j].t - dt;
    }
  }
};

void expectBoundary(const BoundaryReplay::Boundary& b, const Model& model, std::int64_t step) {
  ASSERT_EQ(b.step, step);
  for (std::size_t j = 1; j < model.exact.size(); ++j) {
    const Exact& want = model.exact[j];
    EXPECT_TRUE(sameBits(b.exact[j].x, want.x) && sameBits(b.exact[j].y, want.y) &&
                sameBits(b.exact[j].t, want.t))
        << "particle " << j << " at step " << step;
    EXPECT_EQ(b.xd[j - 1], static_cast<double>(want.x));
    EXPECT_EQ(b.yd[j - 1], static_cast<double>(want.y));
    EXPECT_EQ(b.td[j - 1], static_cast<double>(want.t));
  }
}

class BoundaryReplayModes : public ::testing::TestWithParam<BoundaryReplay::Mode> {};

TEST_P(BoundaryReplayModes, JobsGiveTheStepByStepStates) {
  // Four chunks of particles, the last one short; with a worker, the
  // caller's wait replays the chunks the worker has not claimed.
  const std::size_t n = 459;
  Model model;
  model.exact.resize(n + 1);
  model.velocity.resize(n + 1);
  for (std::size_t j = 1; j <= n; ++j) {
    const long double k = static_cast<long double>(j);
    model.exact[j] = {0.9L - 0.17L * k, 0.05L * k - 0.3L, 1e-3L / k};
    model.velocity[j] = {310.7L * std::sin(k), -411.3L * std::cos(k)};
  }
  model.exact[4].t = 1e300L;  // no event
  BoundaryReplay replay(GetParam());
  replay.reset(model.exact, model.velocity);
  expectBoundary(replay.result(replay.postedJobs()), model, 0);

  // Three windows of 7 steps, one of them negative, one in the third window
  // too small to split into doubles; in each, particles changed by the
  // caller at steps inside the window and at its end.
  std::vector<TimeStep> dts;
  dts.reserve(21);
  std::int64_t step = 0;
  for (int window = 1; window <= 3; ++window) {
    const std::size_t first = dts.size();
    std::vector<Changed> changed;
    for (int s = 1; s <= 7; ++s) {
      const long double dt = window == 3 && s == 5   ? 1e-4000L
                             : s == 4 && window == 2 ? -2.5e-7L / window
                                                     : 1.3e-7L * s / window;
      dts.push_back(TimeStep::of(dt));
      model.step(dt);
      ++step;
      // Particles 2 + window and 70 + window change their velocity and
      // time at the window's third time step, particles 9 and 150 at its
      // last.
      const auto w = static_cast<std::size_t>(window);
      for (const std::size_t j : {2 + w, 9ul, 70 + w, 150ul}) {
        const bool last = j == 9 || j == 150;
        if (s != (last ? 7 : 3)) continue;
        model.velocity[j] = {-model.velocity[j].vy, model.velocity[j].vx * 1.5L};
        model.exact[j].t = 2e-4L * static_cast<long double>(window);
        changed.push_back({static_cast<std::int32_t>(j), step, model.exact[j], model.velocity[j]});
      }
    }
    std::sort(changed.begin(), changed.end(),
              [](const Changed& a, const Changed& b) { return a.j < b.j; });
    const bool split = std::all_of(dts.begin() + static_cast<std::ptrdiff_t>(first), dts.end(),
                                   [](const TimeStep& d) { return d.splits; });
    EXPECT_EQ(split, window != 3);
    replay.post(step, dts.data() + first, 7, split, changed);
    // A state the replay calls ready is the boundary's already, whether the
    // caller has loaded its chunk ahead or not.
    const Boundary& pending = replay.result(replay.postedJobs());
    for (int look = 0; look < 4; ++look) {
      for (std::size_t j = 1; j <= n; ++j) {
        if (replay.ready(replay.postedJobs(), j)) {
          ASSERT_TRUE(sameBits(pending.exact[j].x, model.exact[j].x) &&
                      sameBits(pending.exact[j].t, model.exact[j].t))
              << j;
        }
      }
      replay.loadAhead();
    }
    replay.wait();
    ASSERT_TRUE(replay.complete());
    expectBoundary(replay.result(replay.postedJobs()), model, step);
    // The boundary before stays readable until the next job is posted.
    EXPECT_EQ(replay.result(replay.postedJobs() - 1).step, step - 7);
    // Every chunk of the complete job loaded ahead: none of the next job's
    // may count as ready before it is replayed.
    for (int look = 0; look < 4; ++look) replay.loadAhead();
  }

  // A new gas (reset) starts again from the beginning, whatever was posted
  // before.
  model.exact[1].x = 0.5L;
  replay.reset(model.exact, model.velocity);
  expectBoundary(replay.result(replay.postedJobs()), model, 0);
}

INSTANTIATE_TEST_SUITE_P(OwnThreadAndCallers, BoundaryReplayModes,
                         ::testing::Values(BoundaryReplay::Mode::ownThread,
                                           BoundaryReplay::Mode::onPost,
                                           BoundaryReplay::Mode::onWait),
                         [](const auto& info) {
                           switch (info.param) {
                             case BoundaryReplay::Mode::ownThread:
                               return "OwnThread";
                             case BoundaryReplay::Mode::onPost:
                               return "CallersThreadWhenPosted";
                             case BoundaryReplay::Mode::onWait:
                               return "CallersThreadWhenWaited";
                           }
                           return "";
                         });

// A replay step that overflows raises the flag where the run checks it:
// replayed on the worker, it is handed over with the result; replayed on the
// caller's thread (no worker, or a caller that waits and replays chunks
// itself), it is the caller's own.
TEST(BoundaryReplayFlags, OverflowReachesTheCaller) {
  enum class Mode { worker, callerWaits, noWorker };
  for (const Mode mode : {Mode::worker, Mode::callerWaits, Mode::noWorker}) {
    std::vector<Exact> exact(3, Exact{0, 0, 1});
    std::vector<Velocity> velocity(3, Velocity{1, 1});
    velocity[2] = {1e4900L, 0};
    BoundaryReplay replay(mode == Mode::noWorker ? BoundaryReplay::Mode::onPost
                                                 : BoundaryReplay::Mode::ownThread);
    replay.reset(exact, velocity);
    const std::vector<TimeStep> dts{TimeStep::of(1e100L)};
    const std::vector<Changed> none;
    std::feclearexcept(FE_ALL_EXCEPT);
    replay.post(1, dts.data(), 1, dts[0].splits, none);
    if (mode == Mode::worker) {
      while (!replay.complete()) std::this_thread::yield();  // the worker alone
    } else {
      replay.wait();
    }
    const BoundaryReplay::Boundary& b = replay.result(replay.postedJobs());
    EXPECT_TRUE(std::isinf(b.exact[2].x));
    const int caller = std::fetestexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE((b.flags | caller) & FE_OVERFLOW) << static_cast<int>(mode);
    if (mode == Mode::worker) {
      EXPECT_TRUE(b.flags & FE_OVERFLOW);
      EXPECT_FALSE(caller & FE_OVERFLOW);
    }
    std::feclearexcept(FE_ALL_EXCEPT);
  }
}

// A time step splits into two doubles whose extended sum has its bits,
// zeros with their signs included, or is marked as not splitting: outside
// double's range, with a rest below its normal range, NaN and infinities.
// Splitting raises no invalid operation or division by zero (an overflow
// comes from rounding the step to double, which the engine does anyway).
TEST(TimeStepSplit, SumGivesTheStepsBitsOrSaysItDoesNot) {
  struct Case {
    long double dt;
    bool splits;
  };
  const long double tiny = std::ldexp(1.0L, -1000) * (1 + std::ldexp(1.0L, -60));
  for (const Case& c :
       {Case{1.3e-7L / 3, true}, Case{-2.5e-7L / 7, true}, Case{0.1L, true}, Case{0.5L, true},
        Case{0.0L, true}, Case{-0.0L, true}, Case{std::ldexp(1.0L, 1023) * 1.5L, true},
        Case{1e4000L, false}, Case{-2e308L, false}, Case{1e-4000L, false}, Case{tiny, false},
        Case{std::numeric_limits<long double>::infinity(), false},
        Case{std::numeric_limits<long double>::quiet_NaN(), false}}) {
    // Through memory, so that the compiler cannot fold the arithmetic (and
    // its flags) away.
    volatile long double step = c.dt;
    std::feclearexcept(FE_ALL_EXCEPT);
    const TimeStep s = TimeStep::of(step);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO), 0) << c.dt;
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(s.splits, c.splits) << c.dt;
    EXPECT_TRUE(std::memcmp(&s.exact, &c.dt, 10) == 0);
    if (s.splits) {
      const long double sum = static_cast<long double>(s.high) + static_cast<long double>(s.low);
      EXPECT_TRUE(sameBits(sum, c.dt)) << c.dt;
    }
  }
}

}  // namespace
}  // namespace gasrun
