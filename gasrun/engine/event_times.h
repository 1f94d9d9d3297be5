// The two event-time formulas, shared by both engines so that both evaluate
// exactly the same expressions in the same order.
#pragma once

#include <cmath>

#include "gasrun/engine/gas_constants.h"

namespace gasrun {

// Time until a centre at (x, y) moving with (vx, vy) reaches the circle of
// radius R about the origin. A centre on the wall (within the relative
// tolerance) gets the chord time, the non-zero root; any other the larger
// root. The disk's radius takes no part.
inline long double wallTimeOf(long double x, long double y, long double vx, long double vy) {
  const long double R = containerRadius;
  const long double A = x * x + y * y;
  const long double B = x * vx + y * vy;
  const long double C = vx * vx + vy * vy;
  const long double d = std::sqrt(A);
  if (std::fabs(R - d) < R * wallTolerance) return B * -2.0L / C;
  return (std::sqrt(B * B + (R * R - A) * C) - B) / C;
}

// Time until disks a and b touch (differences b minus a), or noEvent when
// they do not approach (B >= 0) or pass each other (disc <= 0). Swapping a
// and b negates every difference and leaves the result unchanged.
inline long double pairTimeOf(long double xa, long double ya, long double vxa, long double vya,
                              long double ra, long double xb, long double yb, long double vxb,
                              long double vyb, long double rb) {
  const long double dx = xb - xa;
  const long double dy = yb - ya;
  const long double dvx = vxb - vxa;
  const long double dvy = vyb - vya;
  const long double B = dx * dvx + dy * dvy;
  const long double D = dx * dx + dy * dy;
  const long double V = dvx * dvx + dvy * dvy;
  const long double S = ra + rb;
  const long double disc = B * B - (D - S * S) * V;
  if (B >= 0.0L) return noEvent;
  if (disc <= 0.0L) return noEvent;
  return (-B - std::sqrt(disc)) / V;
}

}  // namespace gasrun
