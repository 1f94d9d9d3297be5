// The double-precision side of the fast engine: vectorised kernels over the
// double copies of the gas, and the error margins that make their verdicts
// safe for the exact extended-precision computation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace gasrun::screen {

// The vector instructions the kernels below use beyond the generic ones
// (which are AVX2 where the machine has it): the widest the machine has,
// unless limited. The results are the same with every width; tests limit it
// to check each kernel the machine can run.
enum class VectorWidth { generic, avx2, avx512 };
VectorWidth machineVectorWidth();
// For the whole process, from the next call of a kernel on.
void limitVectorWidth(VectorWidth widest);

// Unit roundoff of double and of the extended real.
inline constexpr double kU = 0x1p-53;
inline constexpr double kUe = 0x1p-64;

// Event times at or above this are treated as "no event" by the kernels;
// they are never candidates for the earliest event while anything is below.
inline constexpr double kFar = 1e298;

// The screen's error argument needs every product of the margins to stay
// inside the normal double range (squares of 4 X times squares of 4 W,
// times u): with speeds up to 1e60 and positions up to 1e30 the largest is
// about 1e182, with speeds down to 1e-60 the smallest about 1e-142.
inline constexpr double kScreenSpeedMin = 1e-60;
inline constexpr double kScreenSpeedMax = 1e60;
inline constexpr double kScreenPositionMax = 1e30;

// The double copies of positions are kept at an epoch (the latest window
// boundary) and extrapolated from there: the copy now of a coordinate with
// epoch value e and velocity v is e + v c, c the double sum of the time
// steps since the epoch. Every kernel and every caller computes it with
// these two roundings, so that it is one well-defined value.
inline double copyAt(double epochValue, double velocity, double clock) {
  return epochValue + velocity * clock;
}

// How far a copy now can be from the exact value (fast_engine.cpp): every
// |position component| within X, every |velocity component| within W, n
// steps of total |dt| T since the copies were last exact.
inline double positionDrift(double X, double W, double steps, double windowTime) {
  return 4 * kU * (X * (steps + 2) + W * windowTime * (steps + 3));
}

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

struct ScreenedParticle {
  double x, y, vx, vy;
};

// The n copies at the epoch with their velocities, and the clock.
struct Copies {
  const double *x, *y, *vx, *vy;
  double clock;
};

// The thresholds of the pair screen: a pair is ruled out when its double B
// is at least b or its double S^2 V - C^2 at most -disc.
struct PairMargins {
  double sumSquared;  // (2 r_max)^2, rounded up
  double b;
  double disc;
};

// What the margins must cover.
struct ScreenBounds {
  double position;  // X: every |position component|, exact or copy, is at most this
  // Every |position component| while the verdict is relied on (at least X).
  double span;
  double speed;       // W: every |velocity component| is at most this
  double steps;       // n: time steps since the copies were last exact
  double windowTime;  // T: sum of |dt| over those steps (at least |clock|)
  double radiusMax;
  // Further deviation of the exact positions from their straight lines
  // that the verdict must survive (0 for a verdict about the present only).
  double deviation;
};

// The margins for these bounds, or nothing when the bounds leave the range
// the error argument is proven for (every pair must then be computed).
std::optional<PairMargins> pairMargins(const ScreenBounds& bounds);

// The epoch copies, velocities and clock rounded to float, for a pre-screen
// that does twice the pairs per instruction; it extrapolates in float.
struct FloatCopies {
  const float *x, *y, *vx, *vy;
  float clock;
};

// The thresholds of the float pre-screen: a pair passes when its float B is
// below b and its float C^2 at most slope V + offset. Every pair that the
// double screen with the same margins lets through passes it.
struct FloatMargins {
  float b, slope, offset;
};

// The float thresholds for the double ones, or nothing when the bounds
// leave the range where float arithmetic is proven to keep them.
std::optional<FloatMargins> floatMargins(const ScreenBounds& bounds, const PairMargins& margins);

// Appends first + j for every j whose pair with i (its copies now) the
// screen cannot rule out: its exact pair time may be below noEvent. With
// float copies and margins, the pairs are first screened in float and only
// those that pass in double; the result is the same.
void screenPairs(std::size_t n, const Copies& copies, ScreenedParticle i,
                 const PairMargins& margins, std::int32_t first, std::vector<std::int32_t>& out,
                 const FloatCopies* floats = nullptr, const FloatMargins* floatMargins = nullptr);

// screenPairs for two particles at once (out for a, then for b), in one pass
// over the copies where that is faster; the results are screenPairs'.
void screenPairsTwo(std::size_t n, const Copies& copies, ScreenedParticle a, ScreenedParticle b,
                    const PairMargins& margins, std::int32_t first, std::vector<std::int32_t>& outA,
                    std::vector<std::int32_t>& outB, const FloatCopies* floats = nullptr,
                    const FloatMargins* floatMargins = nullptr);

// What a lower bound on a pair's exact time must give away, for the bounds
// of the present (deviation 0).
struct TimeBoundSlack {
  double distance;   // subtracted from the copies' distance of centres
  double speed;      // added to the copies' relative speed
  PairMargins pair;  // how far the copies' B and disc can be from the exact ones
  double v;          // the same for V
};
std::optional<TimeBoundSlack> timeBoundSlack(const ScreenBounds& bounds);

// A lower bound on the exact pair time of i and j, computed from the double
// copies: the exact computation gives noEvent or a time at least this. It
// is below kFar, and for a pair on a clear collision course within a
// relative 1e-9 or so of the exact time.
double pairTimeLowerBound(const TimeBoundSlack& slack, const ScreenedParticle& i,
                          const ScreenedParticle& j);

// pairTimeLowerBound of i and each of the particles js[0..n) (copies
// js[k] - first, taken now), into bounds[0..n): the same values, and the
// same floating-point flags, eight pairs an instruction where the machine
// can.
void pairTimeLowerBounds(const TimeBoundSlack& slack, const ScreenedParticle& i,
                         const Copies& copies, const std::int32_t* js, std::size_t n,
                         std::int32_t first, double* bounds);

// How far a double copy of an event time now (its value at the epoch less
// the clock, in real arithmetic) can be from the exact one: eventTimeMax
// bounds every |event time|, exact, copy or at the epoch, n and T as above.
double eventTimeDrift(double eventTimeMax, double steps, double windowTime);

}  // namespace gasrun::screen
