// The gas against kinetic theory, seeded. Each tolerance is derived from what
// it bounds: a rate estimated from K collisions has a relative standard
// error of 1/sqrt(K) (the count of a Poisson process), a share of E events a
// standard error of sqrt(p (1 - p) / E); the checks allow kSigmas of those
// plus the error of the dilute-gas theory itself. Conservation is bounded by
// the rounding of the extended arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "gasrun/engine/engine_factory.h"
#include "gasrun/engine/gas_constants.h"
#include "gasrun/engine/reference_engine.h"

namespace gasrun {
namespace {

// Standard errors a statistical check allows: a correct simulation fails one
// with probability about 6e-5 (and the seeds are fixed).
constexpr double kSigmas = 4;

// Relative error of the kinetic-theory rates at this density: the contact
// value of the pair correlation of hard disks at packing fraction 0.0018 is
// 1 + 1.56 * 0.0018, about 1.003, and disks within a diameter of the wall
// (0.4 per cent of the area) have partners on one side only, about 0.2 per
// cent fewer collisions in all.
constexpr double kTheoryError = 0.005;

// Relative rounding error of one event's velocity update in kinetic energy
// (a few extended roundings per component), and of the energy sum itself.
constexpr long double kEnergyRoundingPerEvent = 20 * 0x1p-64L;

// Under the sanitizers, which look for faults in the code and not at the
// physics, the runs are a quarter as long (the tolerances follow the
// counts); the ci tree runs them whole.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::int32_t kRunShare = 4;
#else
constexpr std::int32_t kRunShare = 1;
#endif

// Every collision leaves the centres at the contact distance within the
// rounding of positions and contact times, about 1e-13 of it; a missed
// collision would leave an overlap of order v dt / d, about 1e-3.
constexpr long double kContactTolerance = 1e-9L;

double rateTolerance(std::int32_t collisions) {
  return kSigmas / std::sqrt(static_cast<double>(collisions)) + kTheoryError;
}

double shareTolerance(double share, std::int32_t events) {
  return kSigmas * std::sqrt(share * (1 - share) / events) + kTheoryError * share * (1 - share);
}

long double kineticEnergy(const GasEngine& gas) {
  long double e = 0.0L;
  for (std::int32_t i = 1; i <= particleCount; ++i) {
    const tParticle q = gas.particle(i);
    e += q.mass * (q.velocity[0] * q.velocity[0] + q.velocity[1] * q.velocity[1]) / 2.0L;
  }
  return e;
}

// The smallest distance between two centres over the sum of their radii.
long double closestApproach(const GasEngine& gas) {
  long double closest = 1e300L;
  for (std::int32_t i = 1; i <= particleCount; ++i) {
    const tParticle a = gas.particle(i);
    for (std::int32_t j = 1; j < i; ++j) {
      const tParticle b = gas.particle(j);
      const long double dx = a.position[0] - b.position[0], dy = a.position[1] - b.position[1];
      closest = std::min(closest, std::sqrt(dx * dx + dy * dy) / (a.radius + b.radius));
    }
  }
  return closest;
}

struct RunFigures {
  long double closestAfter = 0;
  long double energyBefore = 0, energyAfter = 0;
  long double totalTime = 0;  // up to the last collision
  std::int32_t collisions = 0;
  std::int32_t events = 0;
};

RunFigures simulateEvents(long double temperature, std::int32_t events, std::uint64_t seed) {
  auto gas = makeEngine(EngineKind::fast);
  platform::UniformGenerator random(seed);
  gas->setUp(temperature, random);
  RunFigures f;
  f.events = events;
  f.energyBefore = kineticEnergy(*gas);
  long double sinceLastCollision = 0;
  for (std::int32_t n = 0; n < events; ++n) {
    const tEventEntry e = gas->eventStep();
    sinceLastCollision += e.timeStep();
    if (e.kind() == collisionKind) {
      ++f.collisions;
      f.totalTime += sinceLastCollision;
      sinceLastCollision = 0;
    }
  }
  f.energyAfter = kineticEnergy(*gas);
  f.closestAfter = closestApproach(*gas);
  return f;
}

// Kinetic theory of a dilute gas of N disks of diameter d in a circle of
// radius R, at the kinetic temperature of the drawn gas (2D: E = N k T).
struct Theory {
  double collisionRate, wallRate;
};
Theory theoryFor(long double energy) {
  const double N = particleCount, R = static_cast<double>(containerRadius);
  const double m = static_cast<double>(argonMass()), d = 2 * static_cast<double>(diskRadius());
  const double kT = static_cast<double>(energy) / N;
  const double n = N / (M_PI * R * R);
  return {N / 2 * n * 2 * d * std::sqrt(M_PI * kT / m),
          2 * M_PI * R * n * std::sqrt(kT / (2 * M_PI * m))};
}

TEST(InitialState, Invariants) {
  auto gas = makeEngine(EngineKind::fast);
  platform::UniformGenerator random(2024);
  gas->setUp(300.0L, random);
  const tParticle first = gas->particle(1);
  long double sumVx = 0, sumVy = 0, sumVx2 = 0, sumVy2 = 0;
  for (std::int32_t i = 1; i <= particleCount; ++i) {
    const tParticle q = gas->particle(i);
    ASSERT_EQ(q.radius, first.radius);
    ASSERT_EQ(q.mass, first.mass);
    ASSERT_LT(q.position[0] * q.position[0] + q.position[1] * q.position[1], 1.0L);
    ASSERT_LT(q.eventTime, noEvent);
    ASSERT_TRUE(q.active);
    ASSERT_NE(q.partner, i);
    if (q.partner > 0) {
      ASSERT_GE(q.eventTime, gas->particle(q.partner).eventTime);
    }
    for (std::int32_t j = 1; j < i; ++j) {
      const tParticle o = gas->particle(j);
      const long double dx = q.position[0] - o.position[0], dy = q.position[1] - o.position[1];
      ASSERT_GE(std::sqrt(dx * dx + dy * dy), overlapMargin * (q.radius + o.radius));
    }
    sumVx += q.velocity[0];
    sumVy += q.velocity[1];
    sumVx2 += q.velocity[0] * q.velocity[0];
    sumVy2 += q.velocity[1] * q.velocity[1];
  }
  // The radius and mass worked out by hand, to the digits given.
  EXPECT_NEAR(static_cast<double>(first.radius), 9.52e-4, 0.01e-4);
  EXPECT_NEAR(static_cast<double>(first.mass), 6.64e-26, 0.01e-26);
  const double sigma2 = static_cast<double>(boltzmann * 300.0L / first.mass);  // about (250 m/s)^2
  // The mean of N normal components has standard error sigma / sqrt(N), the
  // mean square over sigma^2 a standard error of sqrt(2 / N).
  const double meanLimit = kSigmas * std::sqrt(sigma2 / particleCount);
  const double squareLimit = kSigmas * std::sqrt(2.0 / particleCount);
  EXPECT_NEAR(static_cast<double>(sumVx / particleCount), 0.0, meanLimit);
  EXPECT_NEAR(static_cast<double>(sumVy / particleCount), 0.0, meanLimit);
  EXPECT_NEAR(static_cast<double>(sumVx2 / particleCount) / sigma2, 1.0, squareLimit);
  EXPECT_NEAR(static_cast<double>(sumVy2 / particleCount) / sigma2, 1.0, squareLimit);

  // The same seed gives the same gas.
  auto again = makeEngine(EngineKind::fast);
  platform::UniformGenerator sameSeed(2024);
  again->setUp(300.0L, sameSeed);
  for (std::int32_t i = 1; i <= particleCount; ++i) {
    ASSERT_EQ(again->particle(i).position, gas->particle(i).position);
    ASSERT_EQ(again->particle(i).velocity, gas->particle(i).velocity);
    ASSERT_EQ(again->particle(i).eventTime, gas->particle(i).eventTime);
  }
}

TEST(Physics, EnergyRateAndShareAt300Kelvin) {
  const RunFigures f = simulateEvents(300.0L, 100000 / kRunShare, 7);
  const long double energyTolerance =
      kEnergyRoundingPerEvent * (f.events + 2 * static_cast<long double>(particleCount));
  EXPECT_NEAR(static_cast<double>((f.energyAfter - f.energyBefore) / f.energyBefore), 0.0,
              static_cast<double>(energyTolerance));
  // No collision was missed: no two disks overlap (beyond rounding).
  EXPECT_GT(f.closestAfter, 1.0L - kContactTolerance);
  const Theory theory = theoryFor(f.energyBefore);
  const double rate = static_cast<double>(f.collisions / f.totalTime);
  EXPECT_NEAR(rate / theory.collisionRate, 1.0, rateTolerance(f.collisions));
  const double share = static_cast<double>(f.collisions) / f.events;
  const double expectedShare = theory.collisionRate / (theory.collisionRate + theory.wallRate);
  EXPECT_NEAR(share, expectedShare, shareTolerance(expectedShare, f.events));
  // The same share rounded to two digits, 0.73, as the guide quotes it.
  EXPECT_NEAR(share, 0.73, shareTolerance(expectedShare, f.events) + 0.005);
}

TEST(Physics, RateScalesWithTheSquareRootOfTheTemperature) {
  const RunFigures cold = simulateEvents(100.0L, 50000 / kRunShare, 11);
  const RunFigures hot = simulateEvents(1000.0L, 50000 / kRunShare, 12);
  const double coldRate = static_cast<double>(cold.collisions / cold.totalTime);
  const double hotRate = static_cast<double>(hot.collisions / hot.totalTime);
  const double temperatureRatio = static_cast<double>(hot.energyBefore / cold.energyBefore);
  // The theory's error cancels in the ratio; the two statistical errors add.
  const double ratioTolerance = kSigmas * std::sqrt(1.0 / cold.collisions + 1.0 / hot.collisions);
  EXPECT_NEAR((hotRate / coldRate) / std::sqrt(temperatureRatio), 1.0, ratioTolerance);
  EXPECT_NEAR(coldRate / theoryFor(cold.energyBefore).collisionRate, 1.0,
              rateTolerance(cold.collisions));
  EXPECT_NEAR(hotRate / theoryFor(hot.energyBefore).collisionRate, 1.0,
              rateTolerance(hot.collisions));
}

}  // namespace
}  // namespace gasrun
