// The two velocity changes of an event, shared by both engines so that both
// evaluate exactly the same expressions in the same order.
#pragma once

#include <cmath>

#include "gasrun/engine/gas_constants.h"

namespace gasrun {

struct Velocity {
  long double vx, vy;
};

// Specular reflection of a centre at (x, y) on the wall: the normal
// component of the velocity is reversed, the tangential one kept. The
// normal is the position over R, not over the centre's actual distance
// from the origin, which differs from R by rounding.
inline Velocity reflectedVelocity(long double x, long double y, long double vx, long double vy) {
  const long double R = containerRadius;
  const long double n1 = x / R;
  const long double n2 = y / R;
  const long double s = vx * n1 + vy * n2;
  return {vx - s * 2.0L * n1, vy - s * 2.0L * n2};
}

struct PairVelocities {
  Velocity a, b;
};

// Elastic collision of two smooth disks in contact: momentum passes along
// the line of centres (the unit normal from a to b), the tangential
// velocities stay. With equal masses the factor m * 2 / (m + m) is exactly
// 1 and the two exchange their normal components.
inline PairVelocities collisionResponse(long double xa, long double ya, long double vxa,
                                        long double vya, long double ma, long double xb,
                                        long double yb, long double vxb, long double vyb,
                                        long double mb) {
  const long double dx = xb - xa;
  const long double dy = yb - ya;
  const long double dist = std::sqrt(dx * dx + dy * dy);
  const long double n1 = dx / dist;
  const long double n2 = dy / dist;
  const long double s = (vxb - vxa) * n1 + (vyb - vya) * n2;  // negative while approaching
  return {{vxa + mb * 2.0L / (ma + mb) * s * n1, vya + mb * 2.0L / (ma + mb) * s * n2},
          {vxb - ma * 2.0L / (ma + mb) * s * n1, vyb - ma * 2.0L / (ma + mb) * s * n2}};
}

}  // namespace gasrun
