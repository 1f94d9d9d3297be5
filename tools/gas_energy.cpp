// Kinetic energy and momentum of the gas along a long run, for the
// validation report:
//   gas_energy SEED EVENTS CHECKPOINTS [TEMPERATURE]
// Prints, at CHECKPOINTS evenly spaced event counts, the relative change of
// the total kinetic energy, the total momentum relative to the sum of the
// momentum magnitudes, and the smallest centre distance over the sum of
// radii (below 1 would mean a missed collision).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gasrun/engine/fast_engine.h"
#include "gasrun/engine/gas_constants.h"

namespace {

struct Figures {
  long double energy = 0, momentumX = 0, momentumY = 0, momentumScale = 0, closest = 1e300L;
};

Figures measure(const gasrun::GasEngine& gas) {
  Figures f;
  for (std::int32_t i = 1; i <= gasrun::particleCount; ++i) {
    const gasrun::tParticle p = gas.particle(i);
    const long double v2 = p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1];
    f.energy += p.mass * v2 / 2;
    f.momentumX += p.mass * p.velocity[0];
    f.momentumY += p.mass * p.velocity[1];
    f.momentumScale += p.mass * std::sqrt(v2);
    for (std::int32_t j = 1; j < i; ++j) {
      const gasrun::tParticle q = gas.particle(j);
      const long double dx = p.position[0] - q.position[0], dy = p.position[1] - q.position[1];
      f.closest = std::fmin(f.closest, std::sqrt(dx * dx + dy * dy) / (p.radius + q.radius));
    }
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: gas_energy SEED EVENTS CHECKPOINTS [TEMPERATURE]\n");
    return 2;
  }
  const std::uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  const long long events = std::atoll(argv[2]);
  const int checkpoints = std::atoi(argv[3]);
  const long double temperature = argc > 4 ? std::strtold(argv[4], nullptr) : 300.0L;
  gasrun::FastEngine gas;
  platform::UniformGenerator random(seed);
  gas.setUp(temperature, random);
  const Figures start = measure(gas);
  // The kinetic temperature of the drawn gas: in two dimensions E = N k T.
  std::printf("kinetic_temperature %.6Lf\n",
              start.energy / gasrun::particleCount / gasrun::boltzmann);
  std::printf("events energy_change momentum closest\n");
  long long done = 0;
  long double elapsed = 0;
  for (int c = 1; c <= checkpoints; ++c) {
    const long long target = events * c / checkpoints;
    for (; done < target; ++done) elapsed += gas.eventStep().timeStep();
    const Figures now = measure(gas);
    const long double momentum = std::hypot(now.momentumX, now.momentumY) / now.momentumScale;
    std::printf("%lld %.3Le %.3Le %.12Lf\n", done, (now.energy - start.energy) / start.energy,
                momentum, now.closest);
  }
  std::printf("simulated_seconds %.9Le\n", elapsed);
  return 0;
}
