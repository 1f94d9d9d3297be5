// One hard disk of the gas and the engine interface the run drives.
#pragma once

#include <array>
#include <cstdint>

#include "gasrun/statistics/event_log.h"
#include "platform/uniform_generator.h"

namespace gasrun {

// A disk: centre, velocity, the time until its next predicted event
// (relative to the present instant), radius, mass, the partner of that event
// (a particle index 1..2000, or 0 for the wall), and whether it takes part
// in other particles' pair scans (false only during a re-prediction).
// position[0] and velocity[0] are the x components, [1] the y components.
struct tParticle {
  std::array<long double, 2> position{};
  std::array<long double, 2> velocity{};
  long double eventTime = 0.0L;
  long double radius = 0.0L;
  long double mass = 0.0L;
  std::int32_t partner = 0;
  bool active = true;
};

// The gas as the calculation run drives it. Two engines implement it: the
// straightforward one, which follows the algorithms literally, and the fast
// one, which gives bit-identical results.
class GasEngine {
 public:
  virtual ~GasEngine() = default;
  // allocateParticles and initialState: a new gas at the temperature, its
  // velocities and positions drawn from the generator, every particle
  // predicted. Ends with UserError on a floating-point failure.
  virtual void setUp(long double temperature, platform::UniformGenerator& random) = 0;
  // One event: the earliest predicted event is found, the gas advanced to
  // it, the event applied and the particles concerned re-predicted. Returns
  // the log entry of the event.
  virtual tEventEntry eventStep() = 0;
  // Releases the particles.
  virtual void release() = 0;
  // Particle i (1..2000) as it stands.
  virtual tParticle particle(std::int32_t i) const = 0;
};

}  // namespace gasrun
