// The gas against kinetic theory, seeded. The bounds hold for a correct
// simulation with a wide margin: the statistical error of a rate from about
// 70 000 collisions is about 0.4 per cent.
#include <gtest/gtest.h>

#include <cmath>

#include "gasrun/gas_constants.h"
#include "gasrun/reference_engine.h"
#include "gasrun/simulation.h"

namespace gasrun {
namespace {

// Total kinetic energy, the sum of m v^2 / 2. Particles are numbered 1 to particleCount, so the
// loop must not start at 0.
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
  // Larger than any ratio the disks can reach, so the first pair replaces it. A result of 1 means
  // two disks touch, less than 1 that they overlap.
  long double closest = 1e300L;
  for (std::int32_t i = 1; i <= particleCount; ++i) {
    const tParticle a = gas.particle(i);
    // Stopping below i takes each pair once and never a disk with itself, whose distance 0 would
    // give a ratio of 0.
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

// The engine has to be set up before the first energy is read, and all events run between the two
// readings. The seed fixes the drawn gas, so a run can be repeated.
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
      // Time is booked only when a collision closes it, so wall hits after the last collision do
      // not dilute the rate. Steps of 2 (wall), 3 (collision) and 4 (wall) give one collision in
      // time 5.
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
  // The temperature comes from the measured energy, not the nominal value, so the random spread of
  // the drawn speeds does not enter the comparison.
  const double kT = static_cast<double>(energy) / N;
  const double n = N / (M_PI * R * R);
  // Half the disks, so that a pair counts once, times the density, the collision width 2 d and the
  // mean relative speed sqrt(pi kT / m). The wall rate is the circumference times the density
  // times the mean one-way speed towards the wall.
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
      // The partner may meet a third disk first, so its time can be earlier but not later: if i
      // would hit j at time 3 and j hits another disk at 2, i holds 3 and j holds 2.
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
  EXPECT_NEAR(static_cast<double>(first.radius), 9.52e-4, 0.01e-4);
  EXPECT_NEAR(static_cast<double>(first.mass), 6.64e-26, 0.01e-26);
  const double sigma2 = static_cast<double>(boltzmann * 300.0L / first.mass);  // about (250 m/s)^2
  // Five standard errors of a mean over particleCount draws, so chance alone hardly ever crosses
  // the limit.
  const double meanLimit = 5 * std::sqrt(sigma2 / particleCount);
  EXPECT_NEAR(static_cast<double>(sumVx / particleCount), 0.0, meanLimit);
  EXPECT_NEAR(static_cast<double>(sumVy / particleCount), 0.0, meanLimit);
  EXPECT_NEAR(static_cast<double>(sumVx2 / particleCount) / sigma2, 1.0, 0.15);
  EXPECT_NEAR(static_cast<double>(sumVy2 / particleCount) / sigma2, 1.0, 0.15);

  // The same seed gives the same gas.
  auto again = makeEngine(EngineKind::fast);
  // A new generator is needed, because the first one has moved on while drawing.
  platform::UniformGenerator sameSeed(2024);
  again->setUp(300.0L, sameSeed);
  for (std::int32_t i = 1; i <= particleCount; ++i) {
    ASSERT_EQ(again->particle(i).position, gas->particle(i).position);
    ASSERT_EQ(again->particle(i).velocity, gas->particle(i).velocity);
    ASSERT_EQ(again->particle(i).eventTime, gas->particle(i).eventTime);
  }
}

TEST(Physics, EnergyRateAndShareAt300Kelvin) {
  const RunFigures f = simulateEvents(300.0L, 100000, 7);
  EXPECT_NEAR(static_cast<double>((f.energyAfter - f.energyBefore) / f.energyBefore), 0.0, 1e-12);
  // No collision was missed: no two disks overlap (beyond rounding).
  EXPECT_GT(f.closestAfter, 1.0L - 1e-9L);
  const Theory theory = theoryFor(f.energyBefore);
  const double rate = static_cast<double>(f.collisions / f.totalTime);
  EXPECT_NEAR(rate / theory.collisionRate, 1.0, 0.03);
  // Without the cast both operands are integers and the quotient would be cut to 0.
  const double share = static_cast<double>(f.collisions) / f.events;
  EXPECT_NEAR(share, theory.collisionRate / (theory.collisionRate + theory.wallRate), 0.02);
  EXPECT_NEAR(share, 0.73, 0.02);
}

TEST(Physics, RateScalesWithTheSquareRootOfTheTemperature) {
  const RunFigures cold = simulateEvents(100.0L, 50000, 11);
  const RunFigures hot = simulateEvents(1000.0L, 50000, 12);
  const double coldRate = static_cast<double>(cold.collisions / cold.totalTime);
  const double hotRate = static_cast<double>(hot.collisions / hot.totalTime);
  // The ratio is near 10, so the hot gas should collide about 3.16 times as often. Taking it from
  // the measured energies removes the spread of the two independent draws.
  const double temperatureRatio = static_cast<double>(hot.energyBefore / cold.energyBefore);
  EXPECT_NEAR((hotRate / coldRate) / std::sqrt(temperatureRatio), 1.0, 0.03);
  EXPECT_NEAR(coldRate / theoryFor(cold.energyBefore).collisionRate, 1.0, 0.03);
  EXPECT_NEAR(hotRate / theoryFor(hot.energyBefore).collisionRate, 1.0, 0.03);
}

}  // namespace
}  // namespace gasrun
