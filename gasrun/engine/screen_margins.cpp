#include "gasrun/engine/screen_margins.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gasrun::screen {

// The error argument of the pair screen.
//
// For the pair (j, i) the exact computation takes, in extended precision
// from the exact current values, B = dx dvx + dy dvy, D, V and S, and yields
// "no event" when B >= 0 or disc = B^2 - (D - S^2) V <= 0. In real
// arithmetic on the same inputs, disc* = S^2 V* - C*^2 with the cross
// product C* = dx dvy - dy dvx (Lagrange's identity D V = B^2 + C^2). The
// screen computes B and S^2 V - C^2 in double from the double copies and
// certifies "no event" when B_d >= MB or disc_d <= -Md, with margins that
// bound the double error plus the extended error.
//
// Inputs: every position component is within X of 0 and every velocity
// component within W. The double positions (the copies now) differ from the
// exact ones by at most ex = positionDrift (the argument is with the copies
// in fast_engine.cpp); velocities by u W. So each double difference
// dx_d, dy_d is within hx = 2 ex + 3u X of the exact difference, each
// dvx_d, dvy_d within hv = 5u W. With a = 4X >= |dx| + |dy| and
// w = 4W >= |dvx| + |dvy| (so |B|, |C| <= a w, D <= a^2, V <= w^2):
//   |B_d - B*| <= hx w + a hv + 3u a w (+ second order),
//   |B_e - B*| <= 4 ue a w, ue = 2^-64 the extended unit roundoff,
// so MB = 2 (hx w + a hv) + 8u a w bounds both, and B_d >= MB gives B_e >= 0.
//   |C_d - C*| <= hx w + a hv + 3u a w =: c,
//   |disc_d - disc*| <= 2 a w c + c^2 + S^2 (2 w hv + 2 hv^2) + 7u (a^2 + S^2) w^2,
//   |disc_e - disc*| <= 20 ue (a^2 + S^2) w^2,
// so Md = 8 a w (hx w + a hv) + 32u (a^2 + S^2) w^2 bounds both with a factor
// two to spare, and disc_d <= -Md gives disc_e <= 0.
//
// A verdict relied on later, while both particles keep their velocities,
// must also survive the exact positions leaving their straight lines by up
// to dev (rounding of the step-by-step advance), with a = 4 X taken for the
// span the positions reach meanwhile: B and C change by at most 2 dev w,
// disc by at most 4 a w^2 dev, which the terms 4 w dev and 8 a w^2 dev cover.
std::optional<PairMargins> pairMargins(const ScreenBounds& bounds) {
  const double X = bounds.position, W = bounds.speed;
  if (!(W >= kScreenSpeedMin && W <= kScreenSpeedMax && bounds.span <= kScreenPositionMax))
    return std::nullopt;
  const double ex = positionDrift(X, W, bounds.steps, bounds.windowTime);
  const double hx = 2 * ex + 3 * kU * X;
  const double hv = 5 * kU * W;
  const double a = 4 * std::max(X, bounds.span), w = 4 * W;
  const double sMax = 2 * bounds.radiusMax * (1 + 4 * kU);
  const double dev = bounds.deviation;
  PairMargins margins;
  margins.sumSquared = sMax * sMax;
  margins.b = 2 * (hx * w + a * hv) + 8 * kU * a * w + 4 * w * dev;
  margins.disc =
      8 * a * w * (hx * w + a * hv) + 32 * kU * (a * a + sMax * sMax) * w * w + 8 * a * w * w * dev;
  return margins;
}

// The float pre-screen.
//
// With uf = 2^-24: X bounds the copies' positions, W their velocity
// components, T the clock (a = 4 X, w = 4 W as above); an epoch value is
// within X + W T. The float copy of a position now, fl(e_f + fl(v_f c_f))
// from the float roundings of the epoch value, the velocity and the clock,
// is within uf (X + W T) + 3 uf W T + uf X (+ 2u (X + W T) for the double
// copy's own roundings) <= 2 uf X + 5 uf W T of the double copy. A float
// difference is then within ex = 6 uf X + 10 uf W T (positions) or ev =
// 4 uf W (velocities) of the real difference of the double copies, a double
// difference within u of it. So the float B and C are within
//   E = ex w + a ev + 2 ex ev + 4 uf a w + 5 u a w
// of the double ones, and the norms of the velocity differences within
//   Edv = sqrt(2) (ev + u w) (+ 1e-22 for a float square that underflows).
// The double screen lets a pair through when B_d < MB and
// fl(s2 V_d) - fl(C_d^2) > -Md, hence C_d^2 < (s2 V_d + Md)(1 + 4u) and
//   |C_d| < (sqrt(s2) |dv_d| (1 + 2u) + sqrt(Md)) (1 + 2u).
// With |dv_d| <= sqrt(V_f) (1 + 2 uf) + Edv the float C satisfies
//   |C_f| < alpha sqrt(V_f) + K,  alpha = sqrt(s2) (1 + 2u)^2 (1 + 2 uf),
//   K = (sqrt(s2) (1 + 2u) Edv + sqrt(Md)) (1 + 2u) + E,
// and, squared, C_f^2 < 2 alpha^2 V_f + 2 K^2. The float test compares the
// rounded C_f^2 with the rounded slope V_f + offset, slope and offset that
// bound 2 alpha^2 and 2 K^2 by a relative 8 uf and an absolute 1e-37 for
// the roundings (underflow included). Every term is kept far inside the
// normal float range by the bounds checked below. B_f < MB + E (rounded
// up) likewise lets through every B_d < MB.
std::optional<FloatMargins> floatMargins(const ScreenBounds& bounds, const PairMargins& margins) {
  constexpr double uf = 0x1p-24;
  const double X = bounds.position, W = bounds.speed, T = bounds.windowTime;
  const double a = 4 * X, w = 4 * W;
  if (!(X <= 1e3 && W * T <= 1e3 && w >= 1e-3 && a * w <= 1e15 && margins.b <= 1e15 &&
        margins.disc <= 1e28))
    return std::nullopt;
  const double ex = 6 * uf * X + 10 * uf * W * T, ev = 4 * uf * W;
  const double E = (ex * w + a * ev + 2 * ex * ev + 4 * uf * a * w + 5 * kU * a * w) * (1 + 1e-6);
  const double edv = std::sqrt(2.0) * (ev + kU * w) * (1 + 1e-6) + 1e-22;
  const double rootS2 = std::sqrt(margins.sumSquared) * (1 + 2 * kU);
  const double alpha = rootS2 * (1 + 2 * kU) * (1 + 2 * kU) * (1 + 2 * uf);
  const double K =
      (rootS2 * (1 + 2 * kU) * edv + std::sqrt(margins.disc) * (1 + 2 * kU)) * (1 + 2 * kU) + E;
  // Rounded to float upwards: a relative 4 uf more than round-to-nearest loses.
  const auto up = [](double v) { return static_cast<float>(v * (1 + 4 * uf)); };
  return FloatMargins{up(margins.b + E), up(2 * alpha * alpha * (1 + 8 * uf)),
                      up((2 * K * K + 1e-37) * (1 + 8 * uf))};
}

// The lower bound of a pair time.
//
// Let d and dv be the differences the exact computation starts from, P =
// |d| |dv| (so |B|, |C| <= P and P^2 = D V). In real arithmetic the disks
// touch no earlier than (|d| - S) / |dv|, since their distance shrinks at
// most at the rate |dv|. The extended computation of B, D, V, S^2 and disc
// errs by at most 3 ue P in B and 17 ue (D + S^2) V in disc, so its square
// root errs by at most 1.5 ue P + sqrt(17 ue (D + S^2)) |dv|, about
// 1e-9 sqrt(D + S^2) |dv|, and its time by that over V plus a relative
// 4.2 ue. A disc that is negative in real arithmetic and positive in
// extended leaves the closest approach within the same 1e-9 sqrt(D + S^2)
// of S, and the time computed is then about the time of closest approach,
// which is no earlier than (|d| - closest distance) / |dv| while B <= 0.
// With sqrt(D + S^2) <= |d| + S, every exact time is at least
//   (|d| (1 - 2e-9 - 5 ue) - S (1 + 2e-9)) / |dv| (1 - 4.2 ue).
// From the copies, |d| >= dist_d (1 - 2u) - 1.5 (hx + ue a) and |dv| <=
// speed_d (1 + 2u) + 1.5 (hv + ue w). The bound below takes kRootSlack for
// 2e-9 and kEvaluationSlack for the roundings of its own evaluation (some
// 20 u), both far above what they cover.

std::optional<TimeBoundSlack> timeBoundSlack(const ScreenBounds& bounds) {
  const double X = bounds.position, W = bounds.speed;
  if (!(W >= kScreenSpeedMin && W <= kScreenSpeedMax && bounds.span <= kScreenPositionMax))
    return std::nullopt;
  ScreenBounds present = bounds;
  present.deviation = 0;
  const std::optional<PairMargins> pair = pairMargins(present);
  if (!pair) return std::nullopt;
  const double ex = positionDrift(X, W, bounds.steps, bounds.windowTime);
  const double hx = 2 * ex + 3 * kU * X;
  const double hv = 5 * kU * W;
  const double a = 4 * X, w = 4 * W;
  const double sMax = 2 * bounds.radiusMax * (1 + 4 * kU);
  return TimeBoundSlack{(1.5 * (hx + kUe * a) + sMax) * (1 + kRootSlack), 1.5 * (hv + kUe * w),
                        *pair, 2 * w * hv + 2 * hv * hv + 4 * kU * w * w};
}

// The second bound follows the exact formula t = (-B - sqrt(disc)) / V with
// every quantity moved to its unfavourable end. The screen's margins bound
// the distance between the copies' B and disc (disc with the largest sum of
// radii, which only enlarges it) and the exact ones; V, from the velocity
// copies (each within hv = 5 u W of the exact difference), is within
//   2 w hv + 2 hv^2 + 3 u w^2 of the real V and the exact one within
//   5 ue w^2 of it, which slack.v covers.
// So -B_e >= -B_d - MB, sqrt(disc_e) <= sqrt(disc_d + Md), V_e <= V_d + MV.
// The exact evaluation rounds the root, the difference and the quotient,
// each by a relative ue: when N = (-B_d - MB) - sqrt(disc_d + Md) (1 + ue) is
// positive, the exact time is at least N (1 - ue)^2 / (V_d + MV). Evaluated
// in double, N is off by at most 5 u (|B_d| + MB + sqrt(disc_d + Md)), taken
// off first; the factor 1 - 8 u covers the rest.
double pairTimeLowerBound(const TimeBoundSlack& slack, const ScreenedParticle& i,
                          const ScreenedParticle& j) {
  const double dx = i.x - j.x, dy = i.y - j.y;
  const double dvx = i.vx - j.vx, dvy = i.vy - j.vy;
  const double D = dx * dx + dy * dy;
  const double V = dvx * dvx + dvy * dvy;
  const double distance = std::sqrt(D);
  const double speed = std::sqrt(V);
  const double gap = distance * (1 - kRootSlack) - slack.distance;
  // Disks in contact or overlapping may have any time, a negative one too.
  if (!(gap > 0)) return -std::numeric_limits<double>::infinity();
  const double closing = gap / (speed * (1 + 2 * kU) + slack.speed) * (1 - kEvaluationSlack);

  const double B = dx * dvx + dy * dvy;
  const double C = dx * dvy - dy * dvx;
  // A pair the screen rules out now (receding, or passing clear) gets noEvent.
  const double screened = slack.pair.sumSquared * V - C * C;
  if (!(B < slack.pair.b && screened > -slack.pair.disc)) return kFar;
  const double disc = screened + slack.pair.disc;
  const double root = std::sqrt(std::max(disc, 0.0));
  const double numerator =
      (-B - slack.pair.b) - root - 5 * kU * (std::fabs(B) + slack.pair.b + root);
  double formula = -std::numeric_limits<double>::infinity();
  if (numerator > 0) formula = numerator / (V + slack.v) * (1 - 8 * kU);
  // Both stay far below noEvent, which no skipped pair may undercut.
  return std::min(std::max(closing, formula), kFar);
}

// The argument of the position copies (fast_engine.cpp) with W = 1: a few
// roundings of values within E + T, the clock's error (n + 1) u T and the
// exact subtractions' ue n E.
double eventTimeDrift(double eventTimeMax, double steps, double windowTime) {
  return 4 * kU * (eventTimeMax * (steps + 2) + windowTime * (steps + 3));
}

}  // namespace gasrun::screen
