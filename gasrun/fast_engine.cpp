#include "gasrun/fast_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gasrun/event_times.h"
#include "gasrun/gas_constants.h"
#include "gasrun/reference_engine.h"
#include "platform/floating_point.h"

namespace gasrun {

namespace {

// Every kWindow steps all particles are brought up to date; this bounds how
// far the double copies can drift from the exact values.
constexpr std::int64_t kWindow = 1024;

// The range of speeds (m/s) the double copies and screens are proven for;
// with the wall times they imply, every copy stays far inside the double
// range. At room temperature speeds are about 1e2 to 1e3.
constexpr long double kSlowest = 1e-30L;
constexpr long double kFastest = 1e30L;

// Unit roundoff of double.
constexpr double kU = 0x1p-53;

// Event times at or above this are treated as "no event" by the screens;
// they are never candidates for the earliest event while anything is below.
constexpr double kFar = 1e298;

// Four doubles at a time (one AVX2 register, two SSE2 registers), loaded
// and stored without alignment requirements.
typedef double Lanes __attribute__((vector_size(32), aligned(8)));
typedef std::int64_t Mask __attribute__((vector_size(32), aligned(8)));
constexpr std::size_t kLanes = 4;

bool anyLane(const Mask& m) {
  return ((m[0] | m[1]) | (m[2] | m[3])) != 0;
}

// A vector with every lane v (GCC broadcasts a scalar operand).
#define SPLAT(v) (Lanes{} + (v))

// The largest |event time| below kFar and the largest |position component|
// of the double copies after an advance.
struct Largest {
  double eventTime, position;
};

// The advance of the double copies.
__attribute__((target_clones("avx2", "default"))) Largest advanceCopies(std::size_t n, double* xd,
                                                                        double* yd, double* td,
                                                                        const double* vxd,
                                                                        const double* vyd,
                                                                        double dt) {
  const Lanes step = SPLAT(dt), far = SPLAT(kFar);
  Lanes largest = SPLAT(0), farthest = SPLAT(0);
  std::size_t j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    Lanes* x = reinterpret_cast<Lanes*>(xd + j);
    Lanes* y = reinterpret_cast<Lanes*>(yd + j);
    Lanes* t = reinterpret_cast<Lanes*>(td + j);
    *x = *x + *reinterpret_cast<const Lanes*>(vxd + j) * step;
    *y = *y + *reinterpret_cast<const Lanes*>(vyd + j) * step;
    *t = *t - step;
    const Lanes magnitude = *t < 0 ? -*t : *t;
    largest = (magnitude < far) & (magnitude > largest) ? magnitude : largest;
    const Lanes ax = *x < 0 ? -*x : *x, ay = *y < 0 ? -*y : *y;
    farthest = ax > farthest ? ax : farthest;
    farthest = ay > farthest ? ay : farthest;
  }
  Largest result{0, 0};
  for (std::size_t k = 0; k < kLanes; ++k) {
    result.eventTime = std::max(result.eventTime, largest[k]);
    result.position = std::max(result.position, farthest[k]);
  }
  for (; j < n; ++j) {
    xd[j] = xd[j] + vxd[j] * dt;
    yd[j] = yd[j] + vyd[j] * dt;
    td[j] = td[j] - dt;
    const double magnitude = std::fabs(td[j]);
    if (magnitude < kFar && magnitude > result.eventTime) result.eventTime = magnitude;
    result.position = std::max({result.position, std::fabs(xd[j]), std::fabs(yd[j])});
  }
  return result;
}

__attribute__((target_clones("avx2", "default"))) double smallestOf(std::size_t n,
                                                                    const double* v) {
  Lanes smallest = SPLAT(v[0]);
  std::size_t j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    const Lanes values = *reinterpret_cast<const Lanes*>(v + j);
    smallest = values < smallest ? values : smallest;
  }
  double result = smallest[0];
  for (std::size_t k = 1; k < kLanes; ++k) result = std::min(result, smallest[k]);
  for (; j < n; ++j) result = v[j] < result ? v[j] : result;
  return result;
}

// Appends first + j for every j whose copy is at most the limit.
__attribute__((target_clones("avx2", "default"))) void collectAtMost(
    std::size_t n, const double* v, double limit, std::int32_t first,
    std::vector<std::int32_t>& out) {
  const Lanes bound = SPLAT(limit);
  std::size_t j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    const Mask hit = *reinterpret_cast<const Lanes*>(v + j) <= bound;
    if (!anyLane(hit)) continue;
    for (std::size_t k = 0; k < kLanes; ++k)
      if (hit[k]) out.push_back(first + static_cast<std::int32_t>(j + k));
  }
  for (; j < n; ++j)
    if (v[j] <= limit) out.push_back(first + static_cast<std::int32_t>(j));
}

// Appends first + j for every j whose pair with i the screen cannot rule
// out (see the error argument at FastEngine::screenPairsWith).
struct ScreenedParticle {
  double x, y, vx, vy;
};

__attribute__((target_clones("avx2", "default"))) void screenPairs(
    std::size_t n, const double* xd, const double* yd, const double* vxd, const double* vyd,
    ScreenedParticle i, double sumSquared, double marginB, double marginDisc, std::int32_t first,
    std::vector<std::int32_t>& out) {
  const Lanes xi = SPLAT(i.x), yi = SPLAT(i.y), vxi = SPLAT(i.vx), vyi = SPLAT(i.vy);
  const Lanes mb = SPLAT(marginB), md = SPLAT(-marginDisc), s2 = SPLAT(sumSquared);
  std::size_t j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    const Lanes dx = xi - *reinterpret_cast<const Lanes*>(xd + j);
    const Lanes dy = yi - *reinterpret_cast<const Lanes*>(yd + j);
    const Lanes dvx = vxi - *reinterpret_cast<const Lanes*>(vxd + j);
    const Lanes dvy = vyi - *reinterpret_cast<const Lanes*>(vyd + j);
    const Lanes B = dx * dvx + dy * dvy;
    const Lanes C = dx * dvy - dy * dvx;
    const Lanes V = dvx * dvx + dvy * dvy;
    const Lanes disc = s2 * V - C * C;
    const Mask hit = (B < mb) & (disc > md);
    if (!anyLane(hit)) continue;
    for (std::size_t k = 0; k < kLanes; ++k)
      if (hit[k]) out.push_back(first + static_cast<std::int32_t>(j + k));
  }
  for (; j < n; ++j) {
    const double dx = i.x - xd[j], dy = i.y - yd[j];
    const double dvx = i.vx - vxd[j], dvy = i.vy - vyd[j];
    const double B = dx * dvx + dy * dvy;
    const double C = dx * dvy - dy * dvx;
    const double V = dvx * dvx + dvy * dvy;
    if (B < marginB && sumSquared * V - C * C > -marginDisc)
      out.push_back(first + static_cast<std::int32_t>(j));
  }
}

}  // namespace

void FastEngine::setUp(long double temperature, platform::UniformGenerator& random) {
  start(drawInitialGas(temperature, random));
}

void FastEngine::start(std::vector<tParticle> particles) {
  // The double copies and screens must stay far inside the double range:
  // converting a value beyond it, or computing with the infinities it gives,
  // would raise floating-point flags that the extended arithmetic of the
  // reference does not raise. Speeds and times of a gas keep their scale for
  // the whole run (the energy is conserved), so the choice is made once: a
  // gas outside the range is simulated by the reference engine itself.
  long double speedMax = 0;
  for (Index j = 1; j <= particleCount; ++j)
    for (const long double v : particles[static_cast<std::size_t>(j)].velocity)
      speedMax = std::max(speedMax, std::fabs(v));
  fallback_.reset();
  if (!(speedMax >= kSlowest && speedMax <= kFastest)) {
    fallback_ = std::make_unique<ReferenceEngine>();
    fallback_->start(std::move(particles));
    return;
  }
  load(particles);
  platform::clearFloatingPointFlags();
  rebuildAllCourses();
  for (Index j = 1; j <= particleCount; ++j) predictEvent(j);
  platform::checkFloatingPoint();  // a temperature of 0: the first wall time is 0/0
}

void FastEngine::load(const std::vector<tParticle>& particles) {
  const std::size_t n = static_cast<std::size_t>(particleCount) + 1;
  for (auto* v : {&x_, &y_, &vx_, &vy_, &eventTime_, &radius_, &mass_}) v->assign(n, 0.0L);
  for (auto* v : {&xd_, &yd_, &vxd_, &vyd_, &eventTimeD_}) v->assign(n, 0.0);
  partner_.assign(n, 0);
  namedBy_.assign(n, {});
  active_.assign(n, 1);
  courses_.assign(n, {});
  courseStep_.assign(n, kStale);
  lastNegativeStep_ = 0;
  courseListsOn_ = false;
  distance_ = 0;
  positionMaxEver_ = 0;
  syncStep_.assign(n, 0);
  step_ = windowStart_ = 0;
  window_.clear();
  windowTime_ = eventTimeMax_ = speedMax_ = positionMax_ = radiusMax_ = 0;
  for (Index j = 1; j <= particleCount; ++j) {
    const tParticle& q = particles[static_cast<std::size_t>(j)];
    x_[j] = q.position[0];
    y_[j] = q.position[1];
    radius_[j] = q.radius;
    mass_[j] = q.mass;
    setPartner(j, q.partner);
    active_[j] = q.active;
    xd_[j] = static_cast<double>(x_[j]);
    yd_[j] = static_cast<double>(y_[j]);
    radiusMax_ = std::max(radiusMax_, static_cast<double>(radius_[j]));
    positionMax_ = std::max({positionMax_, std::fabs(xd_[j]), std::fabs(yd_[j])});
    setVelocity(j, q.velocity[0], q.velocity[1]);
    setEventTime(j, q.eventTime);
  }
  positionMaxEver_ = positionMax_;
}

void FastEngine::release() {
  if (fallback_) {
    fallback_->release();
    return;
  }
  for (auto* v : {&x_, &y_, &vx_, &vy_, &eventTime_, &radius_, &mass_})
    std::vector<long double>().swap(*v);
  for (auto* v : {&xd_, &yd_, &vxd_, &vyd_, &eventTimeD_}) std::vector<double>().swap(*v);
  std::vector<long double>().swap(window_);
}

void FastEngine::bringUpToDate(Index j) {
  const std::int64_t from = syncStep_[j];
  if (from == step_) return;
  const long double* dt = window_.data() + (from - windowStart_);
  const long double* end = window_.data() + (step_ - windowStart_);
  long double x = x_[j], y = y_[j], t = eventTime_[j];
  const long double vx = vx_[j], vy = vy_[j];
  for (; dt != end; ++dt) {
    x = *dt * vx + x;
    y = *dt * vy + y;
    t = t - *dt;
  }
  x_[j] = x;
  y_[j] = y;
  eventTime_[j] = t;
  syncStep_[j] = step_;
  xd_[j] = static_cast<double>(x);
  yd_[j] = static_cast<double>(y);
  eventTimeD_[j] = static_cast<double>(t);
}

tParticle FastEngine::particle(std::int32_t i) const {
  if (fallback_) return fallback_->particle(i);
  tParticle q;
  long double x = x_[i], y = y_[i], t = eventTime_[i];
  for (std::int64_t s = syncStep_[i] + 1; s <= step_; ++s) {
    const long double dt = window_[static_cast<std::size_t>(s - windowStart_ - 1)];
    x = dt * vx_[i] + x;
    y = dt * vy_[i] + y;
    t = t - dt;
  }
  q.position = {x, y};
  q.velocity = {vx_[i], vy_[i]};
  q.eventTime = t;
  q.radius = radius_[i];
  q.mass = mass_[i];
  q.partner = partner_[i];
  q.active = active_[i] != 0;
  return q;
}

void FastEngine::synchronizeAll() {
  positionMax_ = 0;
  eventTimeMax_ = 0;
  for (Index j = 1; j <= particleCount; ++j) {
    bringUpToDate(j);
    positionMax_ = std::max({positionMax_, std::fabs(xd_[j]), std::fabs(yd_[j])});
    const double t = std::fabs(eventTimeD_[j]);
    if (t < kFar) eventTimeMax_ = std::max(eventTimeMax_, t);
  }
  window_.clear();
  windowStart_ = step_;
  windowTime_ = 0;
}

void FastEngine::advanceAll(long double dt) {
  if (step_ - windowStart_ == kWindow) synchronizeAll();
  ++step_;
  window_.push_back(dt);
  const double dtd = static_cast<double>(dt);
  windowTime_ += std::fabs(dtd);
  const std::size_t n = static_cast<std::size_t>(particleCount);
  const Largest largest = advanceCopies(n, xd_.data() + 1, yd_.data() + 1, eventTimeD_.data() + 1,
                                        vxd_.data() + 1, vyd_.data() + 1, dtd);
  eventTimeMax_ = std::max(eventTimeMax_, largest.eventTime);
  positionMaxEver_ = std::max(positionMaxEver_, largest.position);
  distance_ += std::fabs(dtd) * speedMax_;
  // Going back in time undoes the growth of B that the course lists rely on:
  // every list built before this step is stale from now on.
  if (dt < 0) lastNegativeStep_ = step_;
}

void FastEngine::setPartner(Index j, Index k) {
  const Index old = partner_[j];
  if (old == k) return;
  if (old != 0) {
    std::vector<Index>& list = namedBy_[old];
    list.erase(std::find(list.begin(), list.end(), j));
  }
  if (k != 0) namedBy_[k].push_back(j);
  partner_[j] = k;
}

FastEngine::Index FastEngine::nextNaming(Index after, Index a, Index b) const {
  Index next = 0;
  for (const Index k : {a, b})
    for (const Index j : namedBy_[k])
      if (j > after && (next == 0 || j < next)) next = j;
  return next;
}

void FastEngine::setEventTime(Index j, long double t) {
  eventTime_[j] = t;
  eventTimeD_[j] = static_cast<double>(t);
  const double magnitude = std::fabs(eventTimeD_[j]);
  if (magnitude < kFar) eventTimeMax_ = std::max(eventTimeMax_, magnitude);
}

void FastEngine::setVelocity(Index j, long double vx, long double vy) {
  vx_[j] = vx;
  vy_[j] = vy;
  vxd_[j] = static_cast<double>(vx);
  vyd_[j] = static_cast<double>(vy);
  speedMax_ =
      std::max({speedMax_, std::fabs(vxd_[j]) * (1 + 4 * kU), std::fabs(vyd_[j]) * (1 + 4 * kU)});
}

long double FastEngine::wallTime(Index i) const {
  return wallTimeOf(x_[i], y_[i], vx_[i], vy_[i]);
}

long double FastEngine::pairTime(Index a, Index b) const {
  return pairTimeOf(x_[a], y_[a], vx_[a], vy_[a], radius_[a], x_[b], y_[b], vx_[b], vy_[b],
                    radius_[b]);
}

// The error argument of the pair screen.
//
// For the pair (j, i) the reference computes, in extended precision from the
// exact current values, B = dx dvx + dy dvy, D, V and S, and yields "no event"
// when B >= 0 or disc = B^2 - (D - S^2) V <= 0. In real arithmetic on the
// same inputs, disc* = S^2 V* - C*^2 with the cross product
// C* = dx dvy - dy dvx (Lagrange's identity D V = B^2 + C^2). The screen
// computes B and S^2 V - C^2 in double from double copies and certifies
// "no event" when B_d >= MB or disc_d <= -Md, with margins that bound the
// double error plus the extended error.
//
// Inputs: every position component is within X of 0 and every velocity
// component within W. The double positions differ from the exact ones by at
// most ex (drift of the eager advance: per step one rounding of the sum and
// of the product with the rounded dt, at most 4u (X (n + 2) + W T) over a
// window of n steps with total |dt| T); velocities by u W. So each double
// difference dx_d, dy_d is within hx = 2 ex + 3u X of the exact difference,
// each dvx_d, dvy_d within hv = 5u W. With a = 4X >= |dx| + |dy| and
// w = 4W >= |dvx| + |dvy| (so |B|, |C| <= a w, D <= a^2, V <= w^2):
//   |B_d - B*| <= hx w + a hv + 3u a w (+ second order),
//   |B_e - B*| <= 4 ue a w, ue = 2^-64 the extended unit roundoff,
// so MB = 2 (hx w + a hv) + 8u a w bounds both, and B_d >= MB gives B_e >= 0.
//   |C_d - C*| <= hx w + a hv + 3u a w =: c,
//   |disc_d - disc*| <= 2 a w c + c^2 + S^2 (2 w hv + 2 hv^2) + 7u (a^2 + S^2) w^2,
//   |disc_e - disc*| <= 20 ue (a^2 + S^2) w^2,
// so Md = 8 a w (hx w + a hv) + 32u (a^2 + S^2) w^2 bounds both with a factor
// two to spare, and disc_d <= -Md gives disc_e <= 0.
// The argument needs the products to stay far from the ends of the double
// range: the screen is used only for 1e-60 <= W <= 1e60 and X <= 1e30;
// otherwise every pair is computed. With the gas at room temperature the
// margins are about 1e-3 against typical |disc| of 1e4, so about one pair in
// a thousand passes the screen: those that are really on a collision course.
//
// Course lists. In free flight the cross product C and V do not change (the
// relative position moves along the relative velocity), and B grows by V
// times the elapsed time. A pair certified "no event" therefore stays so
// until one of the two changes its velocity, as long as no time step is
// negative and the rounded positions stay close to their straight lines:
// each step rounds a position by at most ue (|x| + |v dt|), so over a whole
// run of at most 2^31 steps inside the container (|x| <= 1.01, checked at
// every step) a position leaves its line by less than dev = 1e-9 as long as
// ue (steps 1.01 + total distance W T) stays below dev / 2 (the / 2 also
// covers the rounding of the product dt v, which adds ue |v dt| a step). The list margins add that
// deviation (B and C change by at most 2 dev w, disc by at most 4 a w^2 dev) and take a for
// positions anywhere up to 1.01 from the centre. Each particle keeps the list of partners the
// screen could not rule out when its velocity last changed; a particle whose velocity changes is
// screened against all others and enters their lists where needed. A prediction then computes only
// its list.
namespace {
constexpr double kCapPosition = 1.01;
constexpr double kDeviation = 1e-9;
constexpr std::size_t kLongestCourse = 64;
}  // namespace

bool FastEngine::screenPairsWith(Index i, bool forCourseList) {
  double X = (positionMax_ + speedMax_ * windowTime_ * 1.0001) * (1 + 8 * kU);
  const double W = speedMax_;
  if (!(W >= 1e-60 && W <= 1e60 && X <= 1e30)) return false;
  const double n = static_cast<double>(step_ - windowStart_);
  const double ex = 4 * kU * (X * (n + 2) + W * windowTime_);
  const double hx = 2 * ex + 3 * kU * X;
  const double hv = 5 * kU * W;
  if (forCourseList) X = std::max(X, kCapPosition);
  const double a = 4 * X, w = 4 * W;
  const double sMax = 2 * radiusMax_ * (1 + 4 * kU);
  const double deviation = forCourseList ? kDeviation : 0;
  const double marginB = 2 * (hx * w + a * hv) + 8 * kU * a * w + 4 * w * deviation;
  const double marginDisc = 8 * a * w * (hx * w + a * hv) +
                            32 * kU * (a * a + sMax * sMax) * w * w + 8 * a * w * w * deviation;

  candidates_.clear();
  screenPairs(static_cast<std::size_t>(particleCount), xd_.data() + 1, yd_.data() + 1,
              vxd_.data() + 1, vyd_.data() + 1, {xd_[i], yd_[i], vxd_[i], vyd_[i]}, sMax * sMax,
              marginB, marginDisc, 1, candidates_);
  screenedPairs_ += particleCount - static_cast<std::int64_t>(candidates_.size());
  return true;
}

// A list certifies the pairs (i, j) left out of it as of the later of the
// two particles' rebuilds, which is at or after i's own; it holds while no
// time step since then was negative.
bool FastEngine::courseListsUsable(Index i) const {
  constexpr double ue = 0x1p-64;
  // The copies are within 1e-9 of the exact positions (the drift bound of
  // the window is far smaller), so every position of the run so far was
  // within positionMaxEver_ + 1e-9 of the centre.
  return courseListsOn_ && courseStep_[i] >= lastNegativeStep_ &&
         positionMaxEver_ + 1e-9 <= kCapPosition &&
         ue * (static_cast<double>(step_) * kCapPosition + distance_) < kDeviation / 2;
}

void FastEngine::rebuildCourse(Index j) {
  bringUpToDate(j);
  if (!screenPairsWith(j, true)) {
    courseListsOn_ = false;
    return;
  }
  std::vector<Index>& own = courses_[j];
  own.clear();
  courseStep_[j] = step_;
  // A list that grows long (margins widened by unusual time steps) is given
  // up until the particle's next rebuild; its predictions screen afresh.
  const auto giveUp = [this](Index i) {
    courses_[i].clear();
    courseStep_[i] = kStale;
  };
  if (candidates_.size() > kLongestCourse) giveUp(j);
  for (const Index i : candidates_) {
    if (i == j) continue;
    if (courseStep_[j] != kStale) own.push_back(i);
    if (courseStep_[i] == kStale) continue;
    std::vector<Index>& other = courses_[i];
    if (std::find(other.begin(), other.end(), j) != other.end()) continue;
    if (other.size() == kLongestCourse) {
      giveUp(i);
    } else {
      other.push_back(j);
    }
  }
}

void FastEngine::rebuildAllCourses() {
  courseListsOn_ = true;
  for (Index j = 1; j <= particleCount && courseListsOn_; ++j) rebuildCourse(j);
}

void FastEngine::predictEvent(Index i) {
  bringUpToDate(i);
  const long double tw = wallTime(i);
  setPartner(i, 0);
  setEventTime(i, tw);
  long double best = tw;
  Index bestIndex = 0;
  // A pair ruled out yields noEvent, which cannot beat a best of at most
  // noEvent; a wall time beyond it (or NaN) is left to the full scan. The
  // candidates may come in any order: the lowest index wins among equal
  // times, and the wall (index 0) wins over a pair at the same time, as in
  // an ascending scan with strict comparisons.
  const std::vector<Index>* candidates = &candidates_;
  if (tw <= noEvent && courseListsUsable(i)) {
    candidates = &courses_[i];
  } else if (!(tw <= noEvent && screenPairsWith(i, false))) {
    candidates_.clear();
    for (Index j = 1; j <= particleCount; ++j) candidates_.push_back(j);
  }
  for (const Index j : *candidates) {
    if (j == i || !active_[j]) continue;
    bringUpToDate(j);
    ++exactPairs_;
    const long double t = pairTime(j, i);
    if (t < best || (t == best && bestIndex != 0 && j < bestIndex)) {
      best = t;
      bestIndex = j;
    }
  }
  if (bestIndex > 0) {
    setPartner(i, bestIndex);
    setEventTime(i, best);
    const Index k = bestIndex;  // up to date: it was computed above
    if (best < eventTime_[k]) {
      setPartner(k, i);
      setEventTime(k, best);
    }
  }
}

void FastEngine::repredictPair(Index a, Index b) {
  active_[b] = 0;
  predictEvent(a);
  active_[b] = 1;
  active_[a] = 0;
  predictEvent(b);
  active_[a] = 1;
}

// The earliest event: the double copies of the event times are within dt of
// the exact ones (per step one rounding of the difference and of dt, at most
// 4u (E (n + 2) + T) with E the largest |event time| and n, T as above), so
// every particle whose exact time can be the smallest lies within 2 dt of the
// smallest copy. Only those are brought up to date and compared exactly,
// keeping the lowest index on equal times.
FastEngine::Index FastEngine::earliestParticle() {
  const std::size_t count = static_cast<std::size_t>(particleCount);
  const double smallest = smallestOf(count, eventTimeD_.data() + 1);
  const double n = static_cast<double>(step_ - windowStart_);
  const double dt = 4 * kU * (eventTimeMax_ * (n + 2) + windowTime_);
  const double limit = smallest + 2 * dt;
  candidates_.clear();
  if (smallest < kFar && limit < kFar) {
    collectAtMost(count, eventTimeD_.data() + 1, limit, 1, candidates_);
  } else {
    for (Index j = 1; j <= particleCount; ++j) candidates_.push_back(j);
  }
  long double best = noEvent;
  Index e = 0;
  for (const Index j : candidates_) {
    bringUpToDate(j);
    if (eventTime_[j] < best) {
      best = eventTime_[j];
      e = j;
    }
  }
  return e;
}

tEventEntry FastEngine::eventStep() {
  if (fallback_) return fallback_->eventStep();
  const Index e = earliestParticle();
  if (e == 0) noEventPredicted();
  const long double dt = eventTime_[e];
  const Index partner = partner_[e];
  const tEventEntry entry(dt, partner != 0 ? collisionKind : reflectionKind);
  advanceAll(dt);
  bringUpToDate(e);
  if (partner == 0) {
    reflectAtWall(e);
  } else {
    collidePair(e, partner);
  }
  return entry;
}

void FastEngine::reflectAtWall(Index i) {
  const long double R = containerRadius;
  const long double n1 = x_[i] / R;
  const long double n2 = y_[i] / R;
  const long double s = vx_[i] * n1 + vy_[i] * n2;
  const long double vx = vx_[i] - s * 2.0L * n1;
  const long double vy = vy_[i] - s * 2.0L * n2;
  setVelocity(i, vx, vy);
  if (courseListsOn_) rebuildCourse(i);
  predictEvent(i);
  // Each partner is read at its particle's turn: a prediction made in this
  // loop can claim a later particle, which then no longer names i.
  for (Index j = nextNaming(0, i, i); j != 0; j = nextNaming(j, i, i)) predictEvent(j);
}

void FastEngine::collidePair(Index a, Index b) {
  bringUpToDate(b);
  const long double ma = mass_[a];
  const long double mb = mass_[b];
  const long double dx = x_[b] - x_[a];
  const long double dy = y_[b] - y_[a];
  const long double dist = std::sqrt(dx * dx + dy * dy);
  const long double n[2] = {dx / dist, dy / dist};
  const long double s = (vx_[b] - vx_[a]) * n[0] + (vy_[b] - vy_[a]) * n[1];
  long double va[2] = {vx_[a], vy_[a]};
  long double vb[2] = {vx_[b], vy_[b]};
  for (int k = 0; k < 2; ++k) {
    va[k] = va[k] + mb * 2.0L / (ma + mb) * s * n[k];
    vb[k] = vb[k] - ma * 2.0L / (ma + mb) * s * n[k];
  }
  setVelocity(a, va[0], va[1]);
  setVelocity(b, vb[0], vb[1]);
  if (courseListsOn_) {
    rebuildCourse(a);
    rebuildCourse(b);
  }
  // As above; a prediction in this loop can also make a later particle name
  // a or b, and that particle is then predicted in its turn.
  for (Index j = nextNaming(0, a, b); j != 0; j = nextNaming(j, a, b)) predictEvent(j);
  repredictPair(a, b);
}

}  // namespace gasrun
