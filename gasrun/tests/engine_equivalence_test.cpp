// The fast engine against the reference engine, bit for bit: the same seed
// and temperature give the same event log and the same particles.
#include <gtest/gtest.h>

#include <cstring>

#include "gasrun/fast_engine.h"
#include "gasrun/gas_constants.h"
#include "gasrun/reference_engine.h"

namespace gasrun {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::int32_t kEvents = 2000;  // the reference engine is slow under the sanitizers
#else
constexpr std::int32_t kEvents = 20000;
#endif

// An x87 long double has 10 value bytes; the rest of its storage is padding with unspecified
// content and must stay out of the comparison. Unlike ==, this tells 0.0 from -0.0.
bool sameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Returns void because the ASSERT macros leave the function with a plain return.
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

class EngineEquivalence : public ::testing::TestWithParam<std::tuple<long double, std::uint64_t>> {};

TEST_P(EngineEquivalence, SameEventsAndParticles) {
  const auto [temperature, seed] = GetParam();
  FastEngine fast;
  ReferenceEngine reference;
  // Each engine gets its own generator with the same seed; with a shared one, the second set-up
  // would continue where the first stopped drawing.
  platform::UniformGenerator randomFast(seed), randomReference(seed);
  fast.setUp(temperature, randomFast);
  reference.setUp(temperature, randomReference);
  // Comparing before the first event separates a difference in set-up from one in the event steps.
  expectSameParticles(fast, reference, 0);
  for (std::int32_t n = 1; n <= kEvents; ++n) {
    const tEventEntry f = fast.eventStep();
    const tEventEntry r = reference.eventStep();
    ASSERT_TRUE(sameBits(f.timeStep(), r.timeStep()) && f.kind() == r.kind()) << "event " << n;
    // Events are compared at each step, the particles just every 5000 events and at the end; with
    // 2000 events that means once, after the last.
    if (n % 5000 == 0 || n == kEvents) expectSameParticles(fast, reference, n);
  }
}

INSTANTIATE_TEST_SUITE_P(SeedsAndTemperatures, EngineEquivalence,
                         ::testing::Combine(::testing::Values(300.0L, 20.0L),
                                            ::testing::Values(1u, 2u, 3u)));

}  // namespace
}  // namespace gasrun
