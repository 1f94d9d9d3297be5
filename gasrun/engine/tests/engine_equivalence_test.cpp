// The fast engine against the reference engine, bit for bit: the same seed
// and temperature give the same event log and the same particles.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>

#include "gasrun/engine/fast_engine.h"
#include "gasrun/engine/gas_constants.h"
#include "gasrun/engine/reference_engine.h"
#include "gasrun/engine/tests/same_bits.h"
#include "platform/user_error.h"

namespace gasrun {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::int32_t kEvents = 2000;  // the reference engine is slow under the sanitizers
#else
constexpr std::int32_t kEvents = 20000;
#endif

#ifdef INVARIANT_CHECKS
constexpr std::int32_t kInvariantsEvery = 300;
constexpr std::int32_t kListSample = 40;
#endif

void expectSameParticles(const GasEngine& fast, const GasEngine& reference, std::int32_t step) {
  for (std::int32_t i = 1; i <= particleCount; ++i) {
    const tParticle f = fast.particle(i), r = reference.particle(i);
    ASSERT_TRUE(sameBits(f.position[0], r.position[0]) && sameBits(f.position[1], r.position[1]))
        << "position of " << i << " after " << step << " events";
    ASSERT_TRUE(sameBits(f.velocity[0], r.velocity[0]) && sameBits(f.velocity[1], r.velocity[1]))
        << "velocity of " << i << " after " << step << " events";
    ASSERT_TRUE(sameBits(f.eventTime, r.eventTime)) << "event time of " << i << " after " << step;
    ASSERT_EQ(f.partner, r.partner) << "partner of " << i << " after " << step;
  }
}

class EngineEquivalence : public ::testing::TestWithParam<std::tuple<long double, std::uint64_t>> {
};

TEST_P(EngineEquivalence, SameEventsAndParticles) {
  const auto [temperature, seed] = GetParam();
  FastEngine fast;
  ReferenceEngine reference;
  platform::UniformGenerator randomFast(seed), randomReference(seed);
  fast.setUp(temperature, randomFast);
  reference.setUp(temperature, randomReference);
  expectSameParticles(fast, reference, 0);
  for (std::int32_t n = 1; n <= kEvents; ++n) {
    const tEventEntry f = fast.eventStep();
    const tEventEntry r = reference.eventStep();
    ASSERT_TRUE(sameBits(f.timeStep(), r.timeStep()) && f.kind() == r.kind()) << "event " << n;
    if (n % 5000 == 0 || n == kEvents) expectSameParticles(fast, reference, n);
#ifdef INVARIANT_CHECKS
    // The neighbour lists of a different sample of particles at every check.
    if (n % kInvariantsEvery == 0) {
      ASSERT_NO_THROW(fast.checkInvariants(n / kInvariantsEvery * kListSample, kListSample))
          << "after " << n << " events";
    }
#endif
  }
}

// What a run sees of one engine step: the entry, the floating-point flags
// it raised, or the message it ended with.
struct StepOutcome {
  long double timeStep = 0;
  int kind = 0;
  int flags = 0;
  std::string message;
  bool operator==(const StepOutcome& o) const {
    return sameBits(timeStep, o.timeStep) && kind == o.kind && flags == o.flags &&
           message == o.message;
  }
};

template <class Step>
StepOutcome observe(Step step) {
  StepOutcome outcome;
  std::feclearexcept(FE_ALL_EXCEPT);
  try {
    const tEventEntry entry = step();
    outcome.timeStep = entry.timeStep();
    outcome.kind = entry.kind();
  } catch (const platform::UserError& e) {
    outcome.message = e.what();
  }
  outcome.flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  return outcome;
}

// Temperatures whose speeds lie far outside the ordinary: the run must end,
// or go on, exactly as the reference's arithmetic makes it, flags included.
TEST(EngineEquivalenceAtExtremes, SameFlagsAndMessages) {
  for (const long double temperature : {1e-622L, 1e-100L, 1e100L, 1e620L, 1e700L}) {
    FastEngine fast;
    ReferenceEngine reference;
    platform::UniformGenerator randomFast(1), randomReference(1);
    const auto setUp = [temperature](GasEngine& engine, platform::UniformGenerator& random) {
      return observe([&] {
        engine.setUp(temperature, random);
        return tEventEntry{};
      });
    };
    const StepOutcome f0 = setUp(fast, randomFast), r0 = setUp(reference, randomReference);
    ASSERT_TRUE(f0 == r0) << "set-up at " << static_cast<double>(temperature);
    if (!r0.message.empty()) continue;
    for (int n = 1; n <= 200; ++n) {
      const StepOutcome f = observe([&] { return fast.eventStep(); });
      const StepOutcome r = observe([&] { return reference.eventStep(); });
      ASSERT_TRUE(f == r) << "event " << n << " at " << static_cast<double>(temperature) << ": "
                          << f.message << "/" << r.message << ", flags " << f.flags << "/"
                          << r.flags;
      if (!r.message.empty()) break;
    }
  }
}

// Centres on the wall that move outward get negative chord times, and the
// gas then goes back in time event after event; the engines still agree,
// and the fast one stays fast (its pair lists are marked stale, not rebuilt).
TEST(EngineEquivalenceAtExtremes, NegativeTimeSteps) {
  platform::UniformGenerator random(3);
  std::vector<tParticle> gas = drawInitialGas(300.0L, random);
  for (std::size_t j = 100; j < 140; ++j) {
    const long double a = static_cast<long double>(j) * 0.157L;
    gas[j].position = {std::cos(a) * (1 - 1e-11L), std::sin(a) * (1 - 1e-11L)};
    gas[j].velocity = {std::cos(a + 0.3L) * 400, std::sin(a + 0.3L) * 400};
  }
  FastEngine fast;
  ReferenceEngine reference;
  fast.start(gas);
  reference.start(gas);
  int negative = 0;
  for (std::int32_t n = 1; n <= 3000; ++n) {
    const tEventEntry f = fast.eventStep();
    const tEventEntry r = reference.eventStep();
    ASSERT_TRUE(sameBits(f.timeStep(), r.timeStep()) && f.kind() == r.kind()) << "event " << n;
    negative += r.timeStep() < 0;
#ifdef INVARIANT_CHECKS
    if (n % kInvariantsEvery == 0) {
      ASSERT_NO_THROW(fast.checkInvariants()) << "after " << n;
    }
#endif
  }
  EXPECT_GT(negative, 100);
  expectSameParticles(fast, reference, 3000);
}

// The boundary replay on its own thread and on the event loop's: the same
// events and particles, however the two threads happen to interleave, and
// when every job is late (each window then runs to its longest before the
// event loop replays the job itself).
TEST(EngineEquivalenceOfReplayThreads, SameEventsAndParticles) {
  for (const std::uint64_t seed : {4u, 5u, 6u}) {
    FastEngine threaded(BoundaryReplay::Mode::ownThread), inline_(BoundaryReplay::Mode::onPost),
        late(BoundaryReplay::Mode::onWait);
    platform::UniformGenerator a(seed), b(seed), c(seed);
    threaded.setUp(300.0L, a);
    inline_.setUp(300.0L, b);
    late.setUp(300.0L, c);
    for (std::int32_t n = 1; n <= 5 * kEvents; ++n) {
      const tEventEntry f = threaded.eventStep();
      const tEventEntry r = inline_.eventStep();
      const tEventEntry l = late.eventStep();
      ASSERT_TRUE(sameBits(f.timeStep(), r.timeStep()) && f.kind() == r.kind())
          << "seed " << seed << ", event " << n;
      ASSERT_TRUE(sameBits(l.timeStep(), r.timeStep()) && l.kind() == r.kind())
          << "late jobs, seed " << seed << ", event " << n;
#ifdef INVARIANT_CHECKS
      if (n % kInvariantsEvery == 0) {
        ASSERT_NO_THROW(late.checkInvariants(n / kInvariantsEvery * kListSample, kListSample))
            << "late jobs, after " << n << " events";
      }
#endif
    }
    expectSameParticles(threaded, inline_, 5 * kEvents);
    expectSameParticles(late, inline_, 5 * kEvents);
  }
}

INSTANTIATE_TEST_SUITE_P(SeedsAndTemperatures, EngineEquivalence,
                         ::testing::Combine(::testing::Values(300.0L, 20.0L),
                                            ::testing::Values(1u, 2u, 3u)));

}  // namespace
}  // namespace gasrun
