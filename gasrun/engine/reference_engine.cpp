/*
 * Moves a gas of hard disks in a round container from event to event. Each particle record holds
 * the time left until its earliest predicted event and that event's partner, and all steps work on
 * this one table. An event step picks the smallest time, advances every particle by it, then
 * changes the velocities at the wall or between two disks. Predictions resting on the old
 * velocities are then redone, so the table is ready for the next step.
 */
#include "gasrun/engine/reference_engine.h"

#include <cmath>

#include "gasrun/engine/collision_response.h"
#include "gasrun/engine/event_times.h"
#include "gasrun/engine/gas_constants.h"
#include "platform/floating_point.h"
#include "platform/user_error.h"

namespace gasrun {

// A hexagonal cell around a disk of radius r has area 2 sqrt(3) r^2, so particleCount such cells
// fill 1/dilution of the container; dilution 1 would be the densest packing.
long double diskRadius() {
  const long double R = containerRadius;
  return std::sqrt(pi * R * R / dilution / static_cast<long double>(particleCount) / 2.0L /
                   std::sqrt(3.0L));
}

long double argonMass() {
  return argonMolarMass / kmolParticles;
}

void noEventPredicted() {
  throw platform::UserError("Kein Teilchen hat ein vorhergesagtes Ereignis");
}

void ReferenceEngine::setUp(long double temperature, platform::UniformGenerator& random) {
  allocateParticles();
  initialState(temperature, random);
}

void ReferenceEngine::allocateParticles() {
  particles.assign(static_cast<std::size_t>(particleCount) + 1, tParticle{});
}

// The order of the draws fixes the gas: a rejected position uses up two more numbers and so shifts
// the draws of all later particles.
std::vector<tParticle> drawInitialGas(long double temperature, platform::UniformGenerator& random) {
  std::vector<tParticle> particles(static_cast<std::size_t>(particleCount) + 1);
  const auto p = [&particles](std::int32_t i) -> tParticle& {
    return particles[static_cast<std::size_t>(i)];
  };
  const long double r = diskRadius();
  const long double m = argonMass();
  for (std::int32_t i = 1; i <= particleCount; ++i) {
    tParticle& q = p(i);
    q.radius = r;
    q.mass = m;
    q.partner = 0;
    q.eventTime = noEvent;
    q.active = true;
  }

  // A negative temperature ends the run here.
  const long double sigma = [&] {
    platform::FloatingPointScope watch;
    return std::sqrt(boltzmann * temperature / p(1).mass);
  }();

  const long double R = containerRadius;
  for (std::int32_t i = 1; i <= particleCount; ++i) {
    tParticle& q = p(i);
    // Box-Muller: the draws are never exactly 0, so the logarithms are finite.
    const long double u1 = random.next();
    const long double u2 = random.next();
    const long double speed = std::sqrt(std::log(u1) * -2.0L) * sigma;
    const long double phi = u2 * 2.0L * pi;
    q.velocity = {std::cos(phi) * speed, std::sin(phi) * speed};
    // Area-uniform positions, redrawn until clear of every earlier particle.
    for (;;) {
      const long double u3 = random.next();
      const long double u4 = random.next();
      // This is sqrt(u3) R: u3 = 0.25 gives R/2, the circle that holds a quarter of the area.
      const long double rho = std::exp(std::log(u3) / 2.0L) * R;
      const long double psi = u4 * 2.0L * pi;
      q.position = {std::cos(psi) * rho, std::sin(psi) * rho};
      bool clear = true;
      // Only earlier particles are compared, as later slots still hold the default position at the
      // centre.
      for (std::int32_t j = 1; j < i; ++j) {
        const tParticle& o = p(j);
        const long double dx = q.position[0] - o.position[0];
        const long double dy = q.position[1] - o.position[1];
        const long double d = std::sqrt(dx * dx + dy * dy);
        if (d < overlapMargin * (q.radius + o.radius)) clear = false;
      }
      if (clear) break;
    }
  }
  return particles;
}

void ReferenceEngine::initialState(long double temperature, platform::UniformGenerator& random) {
  start(drawInitialGas(temperature, random));
}

void ReferenceEngine::start(std::vector<tParticle> drawn) {
  particles = std::move(drawn);
  platform::FloatingPointScope watch;  // a temperature of 0: the first wall time is 0/0
  for (std::int32_t j = 1; j <= particleCount; ++j) predictEvent(j);
}

long double ReferenceEngine::wallTime(std::int32_t i) const {
  const tParticle& q = p(i);
  return wallTimeOf(q.position[0], q.position[1], q.velocity[0], q.velocity[1]);
}

long double ReferenceEngine::pairTime(std::int32_t a, std::int32_t b) const {
  const tParticle& pa = p(a);
  const tParticle& pb = p(b);
  return pairTimeOf(pa.position[0], pa.position[1], pa.velocity[0], pa.velocity[1], pa.radius,
                    pb.position[0], pb.position[1], pb.velocity[0], pb.velocity[1], pb.radius);
}

// The wall time stands unless a pair time is strictly smaller, and among equal pair times the
// lowest index wins: wall 5 and times 2 with particles 3 and 7 give partner 3.
void ReferenceEngine::predictEvent(std::int32_t i) {
  const long double tw = wallTime(i);
  p(i).partner = 0;
  p(i).eventTime = tw;
  long double best = tw;
  std::int32_t bestIndex = 0;
  for (std::int32_t j = 1; j <= particleCount; ++j) {
    if (j == i || !p(j).active) continue;
    const long double t = pairTime(j, i);
    if (t < best) {
      best = t;
      bestIndex = j;
    }
  }
  if (bestIndex > 0) {
    p(i).partner = bestIndex;
    p(i).eventTime = best;
    tParticle& k = p(bestIndex);
    // The partner takes over the event only if it beats its own. A third particle that named this
    // partner keeps its entry until the partner's event has it predicted anew.
    if (best < k.eventTime) {
      k.partner = i;
      k.eventTime = best;
    }
  }
}

// Each is hidden while the other is predicted, so the two that have just collided do not end up as
// each other's next partner.
void ReferenceEngine::repredictPair(std::int32_t a, std::int32_t b) {
  p(b).active = false;
  predictEvent(a);
  p(b).active = true;
  p(a).active = false;
  predictEvent(b);
  p(a).active = true;
}

tEventEntry ReferenceEngine::eventStep() {
  long double best = noEvent;
  std::int32_t e = 0;
  for (std::int32_t j = 1; j <= particleCount; ++j) {
    // With equal times the lowest index is taken.
    if (p(j).eventTime < best) {
      best = p(j).eventTime;
      e = j;
    }
  }
  if (e == 0) noEventPredicted();
  // Time and partner are copied first, since the advance and the new predictions overwrite them.
  const long double dt = p(e).eventTime;
  const std::int32_t partner = p(e).partner;
  const tEventEntry entry(dt, partner != 0 ? collisionKind : reflectionKind);
  advanceAll(dt);
  if (partner == 0) {
    reflectAtWall(e);
  } else {
    collidePair(e, partner);
  }
  return entry;
}

void ReferenceEngine::advanceAll(long double dt) {
  for (std::int32_t j = 1; j <= particleCount; ++j)
    p(j).position[0] = dt * p(j).velocity[0] + p(j).position[0];
  for (std::int32_t j = 1; j <= particleCount; ++j)
    p(j).position[1] = dt * p(j).velocity[1] + p(j).position[1];
  // Times count from the present instant, so they shrink with the advance: 5 becomes 3 after dt =
  // 2.
  for (std::int32_t j = 1; j <= particleCount; ++j) p(j).eventTime = p(j).eventTime - dt;
}

void ReferenceEngine::reflectAtWall(std::int32_t i) {
  tParticle& q = p(i);
  const Velocity v = reflectedVelocity(q.position[0], q.position[1], q.velocity[0], q.velocity[1]);
  q.velocity = {v.vx, v.vy};
  // The new velocity must be stored before this, as the prediction reads it from the table.
  predictEvent(i);
  for (std::int32_t j = 1; j <= particleCount; ++j)
    if (p(j).partner == i) predictEvent(j);
}

void ReferenceEngine::collidePair(std::int32_t a, std::int32_t b) {
  tParticle& pa = p(a);
  tParticle& pb = p(b);
  const PairVelocities v =
      collisionResponse(pa.position[0], pa.position[1], pa.velocity[0], pa.velocity[1], pa.mass,
                        pb.position[0], pb.position[1], pb.velocity[0], pb.velocity[1], pb.mass);
  pa.velocity = {v.a.vx, v.a.vy};
  pb.velocity = {v.b.vx, v.b.vy};
  // This pass can also reach a and b while they still see each other; repredictPair must come last
  // to replace those results.
  for (std::int32_t j = 1; j <= particleCount; ++j)
    if (p(j).partner == a || p(j).partner == b) predictEvent(j);
  repredictPair(a, b);
}

}  // namespace gasrun
