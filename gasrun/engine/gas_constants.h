// The physical and numerical constants of the simulation, in SI units.
#pragma once

#include <cstdint>
#include <numbers>

namespace gasrun {

inline constexpr std::int32_t particleCount = 2000;
inline constexpr long double containerRadius = 1.0L;   // R, centre at the origin
inline constexpr long double dilution = 500.0L;        // container area / close-packed disk area
inline constexpr long double argonMolarMass = 39.95L;  // kg per kmol
inline constexpr long double kmolParticles = 6.02e26L;
inline constexpr long double boltzmann = 1.380662e-23L;  // J/K
inline constexpr long double noEvent = 1e300L;           // the time of "no predicted event"
inline constexpr long double overlapMargin = 1.0001L;    // factor on r_i + r_j when placing
inline constexpr long double wallTolerance = 1e-9L;      // relative: a centre on the wall

inline constexpr long double pi = std::numbers::pi_v<long double>;

// The event kinds of the log.
inline constexpr std::uint8_t reflectionKind = 1;
inline constexpr std::uint8_t collisionKind = 2;

}  // namespace gasrun
