// The error margins of the fast engine's double-precision side: how far
// its double copies can be from the exact extended-precision values, the
// thresholds that make the pair screen's verdicts safe for the exact
// computation, and a lower bound on a pair's exact time. Scalar; the
// vector kernels that use them are in pair_screen.h.
#pragma once

#include <optional>

namespace gasrun::screen {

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

struct ScreenedParticle {
  double x, y, vx, vy;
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

// The thresholds of the float pre-screen: a pair passes when its float B is
// below b and its float C^2 at most slope V + offset. Every pair that the
// double screen with the same margins lets through passes it.
struct FloatMargins {
  float b, slope, offset;
};

// The float thresholds for the double ones, or nothing when the bounds
// leave the range where float arithmetic is proven to keep them.
std::optional<FloatMargins> floatMargins(const ScreenBounds& bounds, const PairMargins& margins);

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

// How far a double copy of an event time now (its value at the epoch less
// the clock, in real arithmetic) can be from the exact one: eventTimeMax
// bounds every |event time|, exact, copy or at the epoch, n and T as above.
double eventTimeDrift(double eventTimeMax, double steps, double windowTime);

// What the lower bound gives away for the rounding of the exact root and
// for its own evaluation (the argument is at pairTimeLowerBound).
inline constexpr double kRootSlack = 5e-9;
inline constexpr double kEvaluationSlack = 1e-14;

}  // namespace gasrun::screen
