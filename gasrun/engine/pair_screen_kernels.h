// What the pair screen's files share: the kernels for each instruction set
// beyond the generic ones (pair_screen_avx2.cpp, pair_screen_avx512.cpp),
// chosen by the vector width in pair_screen_generic.cpp, and the double
// screen of one pair that all of them end with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gasrun/engine/pair_screen.h"

namespace gasrun::screen {

inline constexpr std::int64_t kMagnitudeBits = 0x7fffffffffffffff;  // all but the sign

template <std::size_t kParticles>
using ScreenedParticles = std::array<ScreenedParticle, kParticles>;
template <std::size_t kParticles>
using CandidateLists = std::array<std::vector<std::int32_t>*, kParticles>;

// The double screen of j's pair with i, from j's copies at the epoch: the
// same operations as a lane of the vector code.
__attribute__((always_inline)) inline bool passesDouble(const ScreenedParticle& i,
                                                        const Copies& copies, std::size_t j,
                                                        const PairMargins& margins) {
  const double dx = i.x - copyAt(copies.x[j], copies.vx[j], copies.clock);
  const double dy = i.y - copyAt(copies.y[j], copies.vy[j], copies.clock);
  const double dvx = i.vx - copies.vx[j], dvy = i.vy - copies.vy[j];
  const double B = dx * dvx + dy * dvy;
  const double C = dx * dvy - dy * dvx;
  const double V = dvx * dvx + dvy * dvy;
  return B < margins.b && margins.sumSquared * V - C * C > -margins.disc;
}

// The float pre-screen of one particle or two against the same copies,
// sixteen pairs per instruction (AVX-512) or eight (AVX2); each pair that
// passes is checked by passesDouble. Returns where it stopped: the copies
// from there on are left to the generic screen.
template <std::size_t kParticles>
std::size_t screenFloatAvx512(std::size_t n, const Copies& copies,
                              const ScreenedParticles<kParticles>& particles,
                              const PairMargins& margins, std::int32_t first,
                              const CandidateLists<kParticles>& out, const FloatCopies& floats,
                              const FloatMargins& floatMargins);
template <std::size_t kParticles>
std::size_t screenFloatAvx2(std::size_t n, const Copies& copies,
                            const ScreenedParticles<kParticles>& particles,
                            const PairMargins& margins, std::int32_t first,
                            const CandidateLists<kParticles>& out, const FloatCopies& floats,
                            const FloatMargins& floatMargins);

// pairTimeLowerBounds with AVX-512, eight pairs at a time, and with AVX2,
// four.
void pairTimeLowerBoundsAvx2(const TimeBoundSlack& slack, const ScreenedParticle& i,
                             const Copies& copies, const std::int32_t* js, std::size_t n,
                             std::int32_t first, double* bounds);
void pairTimeLowerBoundsAvx512(const TimeBoundSlack& slack, const ScreenedParticle& i,
                               const Copies& copies, const std::int32_t* js, std::size_t n,
                               std::int32_t first, double* bounds);

}  // namespace gasrun::screen
