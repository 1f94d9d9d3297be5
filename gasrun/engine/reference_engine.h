// The straightforward engine: a table of 2000 particle records; every
// prediction scans all particles, every event moves all particles. It follows
// the algorithms to the letter and is the reference the fast engine is
// compared against, bit for bit.
#pragma once

#include <vector>

#include "gasrun/engine/particle.h"

namespace gasrun {

class ReferenceEngine : public GasEngine {
 public:
  void setUp(long double temperature, platform::UniformGenerator& random) override;
  tEventEntry eventStep() override;
  void release() override { particles.clear(); }
  tParticle particle(std::int32_t i) const override {
    return particles[static_cast<std::size_t>(i)];
  }

  // The table: slots 1..2000; slot 0 is not used.
  std::vector<tParticle> particles;

  void allocateParticles();
  void initialState(long double temperature, platform::UniformGenerator& random);
  // Takes a drawn gas (slots 1..2000) and predicts every particle, in
  // ascending order.
  void start(std::vector<tParticle> drawn);

  long double wallTime(std::int32_t i) const;
  long double pairTime(std::int32_t a, std::int32_t b) const;
  void predictEvent(std::int32_t i);
  void repredictPair(std::int32_t a, std::int32_t b);

  void advanceAll(long double dt);
  void reflectAtWall(std::int32_t i);
  void collidePair(std::int32_t a, std::int32_t b);

 private:
  tParticle& p(std::int32_t i) { return particles[static_cast<std::size_t>(i)]; }
  const tParticle& p(std::int32_t i) const { return particles[static_cast<std::size_t>(i)]; }
};

// A new gas before its first predictions: every particle's radius, mass and
// flags, then for each in turn a Maxwell velocity (draws U1, U2) and a
// position clear of all earlier particles (draws U3, U4 per attempt).
// Slots 1..2000; every eventTime is noEvent, every partner 0.
std::vector<tParticle> drawInitialGas(long double temperature, platform::UniformGenerator& random);

// The disk radius r = sqrt(pi R R / dilution / particleCount / 2 / sqrt 3),
// evaluated in that order, and the mass of an argon atom.
long double diskRadius();
long double argonMass();

// Ends the run when no particle holds an event before noEvent.
[[noreturn]] void noEventPredicted();

}  // namespace gasrun
