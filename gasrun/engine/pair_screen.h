// The vector kernels of the fast engine's double-precision side over the
// double copies of the gas: the copies' refresh at an epoch, the search for
// the smallest event time, the pair screen and the pairs' time bounds. Each
// comes in the widths a machine may have; every width gives the same
// results. Their error margins are in screen_margins.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gasrun/engine/screen_margins.h"

namespace gasrun::screen {

// The vector instructions a kernel uses beyond the generic ones (which are
// AVX2 where the machine has it). A kernel given a width the machine cannot
// run uses the widest it can.
enum class VectorWidth { generic, avx2, avx512 };
// The widest the machine has.
VectorWidth machineVectorWidth();

// The largest |position component| and the largest |event time| below
// kFar (NaNs left out) of the copies refreshEpoch wrote.
struct EpochMaxima {
  double position = 0, eventTime = 0;
};

// The copies at a new epoch, `clock` after the previous one, for particles
// k in [0, n): those whose exact state was last taken at or before step
// `exactUpTo` (synced[k] <= exactUpTo) start from the roundings of their
// exact values at the previous epoch (exactX, exactY, exactT), the others
// from their own epoch values; positions become copyAt(value, velocity,
// clock), event times value - clock, and xf, yf the positions rounded to
// float.
struct EpochCopies {
  double *x, *y, *t;
  const double *vx, *vy;
  float *xf, *yf;
};
EpochMaxima refreshEpoch(std::size_t n, const EpochCopies& copies, const std::int64_t* synced,
                         std::int64_t exactUpTo, const double* exactX, const double* exactY,
                         const double* exactT, double clock);

// The smallest of v[0..n), NaNs left out (+infinity when all are NaN).
double smallestOf(std::size_t n, const double* v);

// Appends first + j for every j whose v[j] is at most the limit.
void collectAtMost(std::size_t n, const double* v, double limit, std::int32_t first,
                   std::vector<std::int32_t>& out);

// The n copies at the epoch with their velocities, and the clock.
struct Copies {
  const double *x, *y, *vx, *vy;
  double clock;
};

// The epoch copies, velocities and clock rounded to float, for a pre-screen
// that does twice the pairs per instruction; it extrapolates in float.
struct FloatCopies {
  const float *x, *y, *vx, *vy;
  float clock;
};

// Appends first + j for every j whose pair with i (its copies now) the
// screen cannot rule out: its exact pair time may be below noEvent. With
// float copies and margins, the pairs are first screened in float and only
// those that pass in double; the result is the same.
void screenPairs(VectorWidth width, std::size_t n, const Copies& copies, ScreenedParticle i,
                 const PairMargins& margins, std::int32_t first, std::vector<std::int32_t>& out,
                 const FloatCopies* floats = nullptr, const FloatMargins* floatMargins = nullptr);

// screenPairs for two particles at once (out for a, then for b), in one pass
// over the copies where that is faster; the results are screenPairs'.
void screenPairsTwo(VectorWidth width, std::size_t n, const Copies& copies, ScreenedParticle a,
                    ScreenedParticle b, const PairMargins& margins, std::int32_t first,
                    std::vector<std::int32_t>& outA, std::vector<std::int32_t>& outB,
                    const FloatCopies* floats = nullptr,
                    const FloatMargins* floatMargins = nullptr);

// pairTimeLowerBound of i and each of the particles js[0..n) (copies
// js[k] - first, taken now), into bounds[0..n): the same values, and the
// same floating-point flags, eight pairs an instruction where the width
// allows.
void pairTimeLowerBounds(VectorWidth width, const TimeBoundSlack& slack, const ScreenedParticle& i,
                         const Copies& copies, const std::int32_t* js, std::size_t n,
                         std::int32_t first, double* bounds);

}  // namespace gasrun::screen
