// Invariants between events (checkInvariants() tests them in debug builds):
//
// 1. Partners and reverse lists agree: j is in namedBy_[k] exactly when
//    partner_[j] == k > 0, once.
// 2. No particle is ahead of the present: syncStep_[j] <= step_; window_
//    holds the step_ - windowStart_ time steps since windowStart_, and every
//    particle's exact state is known at windowStart_ or later, so replaying
//    them brings any particle up to date.
// 3. The double copies stay within their drift bound of the exact values,
//    and every |position component| of the copies is at most
//    positionMaxEver_, which stays below kCapPosition for the course lists.
// 4. A usable course list is a superset of what a full scan finds: every
//    partner j left out of the list of i yields "no event" when computed
//    exactly now.
#include "gasrun/fast_engine.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "gasrun/collision_response.h"
#include "gasrun/event_times.h"
#include "gasrun/gas_constants.h"
#include "gasrun/reference_engine.h"
#include "platform/floating_point.h"

namespace gasrun {

namespace {

using screen::kFar;
using screen::kU;
using screen::kUe;

// Every kWindow steps the second thread brings all particles up to date as
// of that boundary. A particle needed later is replayed from the latest
// boundary complete (at most 2 kWindow steps); the copies drift for at most
// 2 kWindow steps before they are corrected. A short window keeps both
// small; each boundary costs the event loop a pass over the copies.
constexpr std::int64_t kWindow = 32;

// The range of speeds (m/s) for which the double copies are proven safe. A
// gas keeps its speed scale for the whole run (the energy is conserved), so
// the largest speed stays within a factor sqrt(2 particleCount) of its
// start, inside the screen's range (fast_screen.h); the event times it
// implies (a chord over the slowest speed) stay far inside the double
// range. At room temperature speeds are about 1e2 to 1e3.
constexpr long double kSlowest = 1e-30L;
constexpr long double kFastest = 1e30L;

// The bound on all positions of a window grows by the largest speed times
// the double sum of the window's |dt|. The factor covers the rounding of
// that sum (relative error at most kWindow u, about 1e-13) with room to
// spare.
constexpr double kWindowSumSlack = 1.0001;

// The course lists rely on every centre staying within kCapPosition of the
// origin (the reflections keep them within rounding of R = 1), and on the
// exact positions leaving their straight lines by less than kDeviation over
// the whole run.
constexpr double kCapPosition = 1.01;
constexpr double kDeviation = 1e-9;

// How far the double copies of positions may be from the exact values when
// the course lists are relied on. Over a window the drift bound of
// fast_screen.cpp, 4u (X (n + 2) + W T), is about 1e-12 for positions
// inside kCapPosition: a particle crosses the container at most once per
// event of its own, so W T stays below kWindow chords.
constexpr double kCopyDrift = 1e-9;

// A list that grows longer (margins widened by unusual time steps) is given
// up until the particle's next rebuild; its predictions screen afresh.
constexpr std::size_t kLongestCourse = 64;

}  // namespace

void FastEngine::setUp(long double temperature, platform::UniformGenerator& random) {
  start(drawInitialGas(temperature, random));
}

void FastEngine::start(std::vector<tParticle> particles) {
  // The double copies and screens must stay far inside the double range:
  // converting a value beyond it, or computing with the infinities it gives,
  // would raise floating-point flags that the extended arithmetic of the
  // reference does not raise. A gas outside the range is simulated by the
  // reference engine itself.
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
  platform::FloatingPointScope watch;  // a temperature of 0: the first wall time is 0/0
  rebuildAllCourses();
  for (Index j = 1; j <= particleCount; ++j) predictEvent(j);
}

void FastEngine::load(const std::vector<tParticle>& particles) {
  fallback_.reset();
  if (replay_) replay_->wait();  // a job of the previous gas reads the window
  const std::size_t n = static_cast<std::size_t>(particleCount) + 1;
  for (auto* v : {&x_, &y_, &vx_, &vy_, &eventTime_, &radius_, &mass_}) v->assign(n, 0.0L);
  for (auto* v : {&xd_, &yd_, &vxd_, &vyd_, &eventTimeD_}) v->assign(n, 0.0);
  for (auto* v : {&xf_, &yf_, &vxf_, &vyf_}) v->assign(n, 0.0f);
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
  step_ = windowStart_ = boundaryStep_ = 0;
  window_.clear();
  window_.reserve(2 * kWindow);
  touched_.clear();
  blockFloor_.assign((static_cast<std::size_t>(particleCount) + kBlock - 1) / kBlock, 0.0);
  windowTime_ = eventTimeMax_ = speedMax_ = positionMax_ = radiusMax_ = 0;
  boundaryTime_ = boundaryEventTimes_ = 0;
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
    roundPosition(j);
    radiusMax_ = std::max(radiusMax_, static_cast<double>(radius_[j]));
    positionMax_ = std::max({positionMax_, std::fabs(xd_[j]), std::fabs(yd_[j])});
    setVelocity(j, q.velocity[0], q.velocity[1]);
    setEventTime(j, q.eventTime);
  }
  positionMaxEver_ = positionMax_;
  resetFloors();

  // Boundary 0: the particles as loaded, exact, with copies that are their
  // roundings.
  std::vector<BoundaryReplay::Exact> exact(n);
  std::vector<BoundaryReplay::Velocity> velocity(n);
  for (Index j = 1; j <= particleCount; ++j) {
    exact[static_cast<std::size_t>(j)] = {x_[j], y_[j], eventTime_[j]};
    velocity[static_cast<std::size_t>(j)] = {vx_[j], vy_[j]};
  }
  if (!replay_) replay_ = std::make_unique<BoundaryReplay>(replayThread_);
  replay_->reset(exact, velocity, kFar);
  pendingJob_ = latestJob_ = replay_->postedJobs();
  snapX_.assign(xd_.particlesData(), xd_.particlesData() + particleCount);
  snapY_.assign(yd_.particlesData(), yd_.particlesData() + particleCount);
  snapT_.assign(eventTimeD_.particlesData(), eventTimeD_.particlesData() + particleCount);
  snapPositionMax_ = replay_->result(pendingJob_).positionMax;
  snapEventTimeMax_ = replay_->result(pendingJob_).eventTimeMax;
}

void FastEngine::release() {
  // First the replay: a job in flight reads the window and the changed
  // particles.
  replay_.reset();
  if (fallback_) {
    fallback_->release();
    return;
  }
  for (auto* v : {&x_, &y_, &vx_, &vy_, &eventTime_, &radius_, &mass_}) v->release();
  for (auto* v : {&xd_, &yd_, &vxd_, &vyd_, &eventTimeD_}) v->release();
  for (auto* v : {&xf_, &yf_, &vxf_, &vyf_}) v->release();
  std::vector<long double>().swap(window_);
  for (auto* v : {&snapX_, &snapY_, &snapT_}) std::vector<double>().swap(*v);
  std::vector<BoundaryReplay::Changed>().swap(changed_);
  std::vector<Index>().swap(touched_);
}

const BoundaryReplay::Boundary& FastEngine::latestBoundary() {
  if (latestJob_ != pendingJob_ && replay_->complete()) latestJob_ = pendingJob_;
  return replay_->result(latestJob_);
}

const BoundaryReplay::Boundary& FastEngine::latestBoundary() const {
  return replay_->result(replay_->complete() ? pendingJob_ : latestJob_);
}

BoundaryReplay::Exact FastEngine::stateNow(Index j,
                                           const BoundaryReplay::Boundary& boundary) const {
  std::int64_t from = syncStep_[j];
  BoundaryReplay::Exact e{x_[j], y_[j], eventTime_[j]};
  if (from < boundary.step) {
    e = boundary.exact[static_cast<std::size_t>(j)];
    from = boundary.step;
  }
  return replaySteps(window_.data() + (from - windowStart_),
                     window_.data() + (step_ - windowStart_), e, vx_[j], vy_[j]);
}

void FastEngine::bringUpToDate(Index j) {
  if (syncStep_[j] == step_) return;
  // The first time since the last boundary: the next job must take this
  // particle's state from here.
  if (syncStep_[j] <= boundaryStep_) touched_.push_back(j);
  const auto [x, y, t] = stateNow(j, latestBoundary());
  x_[j] = x;
  y_[j] = y;
  eventTime_[j] = t;
  syncStep_[j] = step_;
  xd_[j] = static_cast<double>(x);
  yd_[j] = static_cast<double>(y);
  roundPosition(j);
  eventTimeD_[j] = static_cast<double>(t);
  lowerFloor(j);
}

tParticle FastEngine::replayed(Index i) const {
  tParticle q;
  const auto [x, y, t] = stateNow(i, latestBoundary());
  q.position = {x, y};
  q.velocity = {vx_[i], vy_[i]};
  q.eventTime = t;
  q.radius = radius_[i];
  q.mass = mass_[i];
  q.partner = partner_[i];
  q.active = active_[i] != 0;
  return q;
}

tParticle FastEngine::particle(Index i) const {
  if (fallback_) return fallback_->particle(i);
  return replayed(i);
}

// At the boundary B' = step_, with the job for the boundary B =
// boundaryStep_ posted at B. Once that job is complete every particle's
// exact state at B is known:
// - a particle not brought up to date since B has a copy that drifted from
//   the rounding of its exact value at B by the double advance since; that
//   copy is moved by the difference between the rounding and the copy at B.
//   It then differs from the exact value by the drift of the double advance
//   over (B, B'] plus the rounding at B and that of the correction, at most
//   2 u X, which driftSteps() covers with one step more. A particle brought
//   up to date since B got a copy rounded from its exact value then.
// - B becomes the start of the bounds: the positions and event times at B,
//   exact (the job's maxima, rounded up) and copies (taken at B), and the
//   event times set since.
// Then the copies at B' are kept and the job for B' is posted: the window's
// time steps and the state of every particle brought up to date since B.
void FastEngine::passBoundary() {
  replay_->wait();
  latestJob_ = pendingJob_;
  const BoundaryReplay::Boundary& b = replay_->result(pendingJob_);
  // Flags the replay raised on the other thread are raised here, where the
  // run checks them.
  if (b.flags != 0) std::feraiseexcept(b.flags);
  double* xd = xd_.particlesData();
  double* yd = yd_.particlesData();
  double* td = eventTimeD_.particlesData();
  const std::int64_t* synced = syncStep_.particlesData();
  const auto n = static_cast<std::size_t>(particleCount);
  // The first boundary is taken when the gas is loaded, before its first
  // predictions: every particle counts as changed after it.
  const std::int64_t unchangedUpTo = b.step == 0 ? -1 : b.step;
  positionMax_ = std::max(b.positionMax * (1 + 2 * kU), snapPositionMax_);
  eventTimeMax_ = std::max({b.eventTimeMax * (1 + 2 * kU), snapEventTimeMax_, boundaryEventTimes_});
  windowTime_ = boundaryTime_;
  window_.erase(window_.begin(), window_.begin() + (b.step - windowStart_));
  windowStart_ = b.step;

  // Corrected and kept in one pass.
  double positions = 0, times = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (synced[k] <= unchangedUpTo) {
      xd[k] += b.xd[k] - snapX_[k];
      yd[k] += b.yd[k] - snapY_[k];
      td[k] += b.td[k] - snapT_[k];
      roundPosition(static_cast<Index>(k) + 1);
    }
    snapX_[k] = xd[k];
    snapY_[k] = yd[k];
    snapT_[k] = td[k];
    positions = std::max({positions, std::fabs(xd[k]), std::fabs(yd[k])});
    if (std::fabs(td[k]) < kFar) times = std::max(times, std::fabs(td[k]));
  }
  snapPositionMax_ = positions;
  snapEventTimeMax_ = times;
  resetFloors();
  positionMaxEver_ = std::max(positionMaxEver_, positions);

  changed_.clear();
  if (b.step == 0) {
    touched_.clear();
    for (Index j = 1; j <= particleCount; ++j) touched_.push_back(j);
  }
  std::sort(touched_.begin(), touched_.end());
  for (const Index j : touched_)
    changed_.push_back({j, syncStep_[j], {x_[j], y_[j], eventTime_[j]}, {vx_[j], vy_[j]}});
  touched_.clear();
  replay_->post(step_, window_.data() + (b.step - windowStart_),
                static_cast<std::size_t>(step_ - b.step), changed_);
  pendingJob_ = replay_->postedJobs();
  boundaryStep_ = step_;
  boundaryTime_ = 0;
  boundaryEventTimes_ = 0;
}

void FastEngine::advanceAll(long double dt) {
  if (step_ - boundaryStep_ == kWindow) passBoundary();
  ++step_;
  window_.push_back(dt);
  const double dtd = static_cast<double>(dt);
  windowTime_ += std::fabs(dtd);
  boundaryTime_ += std::fabs(dtd);
  const double farthest =
      screen::advanceCopies(static_cast<std::size_t>(particleCount), xd_.particlesData(),
                            yd_.particlesData(), eventTimeD_.particlesData(), vxd_.particlesData(),
                            vyd_.particlesData(), dtd, xf_.particlesData(), yf_.particlesData());
  positionMaxEver_ = std::max(positionMaxEver_, farthest);
  // The same rounded subtraction as each copy's: rounding is monotonic, so
  // a floor stays at or below every copy of its block.
  for (double& floor : blockFloor_) floor = floor - dtd;
  distance_ += std::fabs(dtd) * speedMax_;
  // Going back in time undoes the growth of B that the course lists rely on:
  // every list built before this step is stale from now on.
  if (dt < 0) lastNegativeStep_ = step_;
}

void FastEngine::lowerFloor(Index j) {
  double& floor = blockFloor_[static_cast<std::size_t>(j - 1) / kBlock];
  floor = std::min(floor, eventTimeD_[j]);  // a NaN copy leaves the floor
}

void FastEngine::resetFloors() {
  const double* times = eventTimeD_.particlesData();
  const auto n = static_cast<std::size_t>(particleCount);
  for (std::size_t b = 0; b < blockFloor_.size(); ++b) {
    const std::size_t end = std::min(n, (b + 1) * kBlock);
    double floor = std::numeric_limits<double>::infinity();
    for (std::size_t k = b * kBlock; k < end; ++k) floor = std::min(floor, times[k]);
    blockFloor_[b] = floor;
  }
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
  lowerFloor(j);
  const double magnitude = std::fabs(eventTimeD_[j]);
  if (magnitude < kFar) {
    eventTimeMax_ = std::max(eventTimeMax_, magnitude);
    boundaryEventTimes_ = std::max(boundaryEventTimes_, magnitude);
  }
}

void FastEngine::setVelocity(Index j, long double vx, long double vy) {
  vx_[j] = vx;
  vy_[j] = vy;
  vxd_[j] = static_cast<double>(vx);
  vyd_[j] = static_cast<double>(vy);
  vxf_[j] = static_cast<float>(vxd_[j]);
  vyf_[j] = static_cast<float>(vyd_[j]);
  // Rounded up, so that it bounds the exact components too.
  speedMax_ =
      std::max({speedMax_, std::fabs(vxd_[j]) * (1 + 4 * kU), std::fabs(vyd_[j]) * (1 + 4 * kU)});
}

long double FastEngine::wallTime(Index i) {
  bringUpToDate(i);
  return wallTimeOf(x_[i], y_[i], vx_[i], vy_[i]);
}

long double FastEngine::pairTime(Index a, Index b) {
  bringUpToDate(a);
  bringUpToDate(b);
  return pairTimeOf(x_[a], y_[a], vx_[a], vy_[a], radius_[a], x_[b], y_[b], vx_[b], vy_[b],
                    radius_[b]);
}

// Course lists. In free flight the cross product C and V of a pair do not
// change (the relative position moves along the relative velocity), and B
// grows by V times the elapsed time. A pair the screen certifies "no event"
// therefore stays so until one of the two changes its velocity, as long as
// no time step is negative and the rounded positions stay close to their
// straight lines: each step rounds a position by at most ue (|x| + |v dt|),
// so over a whole run of at most 2^31 steps inside the container (|x| <=
// kCapPosition, checked at every step) a position leaves its line by less
// than kDeviation as long as ue (steps kCapPosition + total distance W T)
// stays below kDeviation / 2 (the / 2 also covers the rounding of the
// product dt v, which adds ue |v dt| a step). The list margins add that
// deviation and take the span for positions anywhere up to kCapPosition from
// the centre. Each particle keeps the list of partners the screen could not
// rule out when its velocity last changed; a particle whose velocity changes
// is screened against all others and enters their lists where needed. A
// prediction then computes only its list.
screen::ScreenBounds FastEngine::presentBounds() const {
  screen::ScreenBounds bounds;
  bounds.position = (positionMax_ + speedMax_ * windowTime_ * kWindowSumSlack) * (1 + 8 * kU);
  bounds.span = bounds.position;
  bounds.speed = speedMax_;
  bounds.steps = driftSteps();
  bounds.windowTime = windowTime_;
  bounds.radiusMax = radiusMax_;
  bounds.deviation = 0;
  return bounds;
}

bool FastEngine::screenPairsWith(Index i, bool forCourseList) {
  screen::ScreenBounds bounds = presentBounds();
  if (forCourseList) {
    bounds.span = std::max(bounds.position, kCapPosition);
    bounds.deviation = kDeviation;
  }
  const std::optional<screen::PairMargins> margins = screen::pairMargins(bounds);
  if (!margins) return false;
  candidates_.clear();
  const std::optional<screen::FloatMargins> floatMargins = screen::floatMargins(bounds, *margins);
  const screen::FloatCopies floats{xf_.particlesData(), yf_.particlesData(), vxf_.particlesData(),
                                   vyf_.particlesData()};
  screen::screenPairs(static_cast<std::size_t>(particleCount), xd_.particlesData(),
                      yd_.particlesData(), vxd_.particlesData(), vyd_.particlesData(),
                      {xd_[i], yd_[i], vxd_[i], vyd_[i]}, *margins, 1, candidates_,
                      floatMargins ? &floats : nullptr, floatMargins ? &*floatMargins : nullptr);
  screenedPairs_ += particleCount - static_cast<std::int64_t>(candidates_.size());
  return true;
}

// A list certifies the pairs (i, j) left out of it as of the later of the
// two particles' rebuilds, which is at or after i's own; it holds while no
// time step since then was negative.
bool FastEngine::courseListsUsable(Index i) const {
  // Every position of the run so far was within positionMaxEver_ +
  // kCopyDrift of the centre.
  return courseListsOn_ && courseStep_[i] >= lastNegativeStep_ &&
         positionMaxEver_ + kCopyDrift <= kCapPosition &&
         kUe * (static_cast<double>(step_) * kCapPosition + distance_) < kDeviation / 2;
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
  // The candidates in the order of a lower bound on their times: once the
  // bound exceeds the best time so far, no later candidate can beat it or
  // tie with it, and none of them needs its exact state.
  const std::optional<screen::TimeBoundSlack> slack = screen::timeBoundSlack(presentBounds());
  const screen::ScreenedParticle own{xd_[i], yd_[i], vxd_[i], vyd_[i]};
  ordered_.clear();
  for (const Index j : *candidates) {
    if (j == i || !active_[j]) continue;
    const double bound =
        slack ? screen::pairTimeLowerBound(*slack, own, {xd_[j], yd_[j], vxd_[j], vyd_[j]}) : 0;
    ordered_.push_back({bound, j});
  }
  std::sort(ordered_.begin(), ordered_.end());
  for (const auto& [bound, j] : ordered_) {
    if (slack && static_cast<long double>(bound) > best) break;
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
    const Index k = bestIndex;  // up to date: its pair time was computed above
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

// The earliest event: every particle whose exact time can be the smallest
// lies within twice the copies' drift bound of the smallest copy. Only
// those are brought up to date and compared exactly, keeping the lowest
// index on equal times. The copies are searched block by block, the block
// with the lowest floor first; a block whose floor is above the smallest
// copy found plus the margin holds no candidate.
FastEngine::Index FastEngine::earliestParticle() {
  const double margin = 2 * screen::eventTimeDrift(eventTimeBound(), driftSteps(), windowTime_);
  candidates_.clear();
  const std::size_t blocks = blockFloor_.size();
  const double* times = eventTimeD_.particlesData();
  const auto searchBlock = [&](std::size_t b) {
    const std::size_t begin = b * kBlock;
    const std::size_t size = std::min(kBlock, static_cast<std::size_t>(particleCount) - begin);
    blockFloor_[b] = screen::collectNearSmallest(size, times + begin, margin,
                                                 static_cast<Index>(begin) + 1, candidates_);
    return blockFloor_[b];
  };
  const std::size_t lowest = static_cast<std::size_t>(
      std::min_element(blockFloor_.begin(), blockFloor_.end()) - blockFloor_.begin());
  double smallest = searchBlock(lowest);
  for (std::size_t b = 0; b < blocks; ++b) {
    // Not "floor > limit": a NaN floor (a block of NaN times) is searched.
    if (b == lowest || blockFloor_[b] > smallest + margin) continue;
    smallest = std::min(smallest, searchBlock(b));
  }
  const double limit = smallest + margin;
  if (smallest < kFar && limit < kFar) {
    std::erase_if(candidates_, [&](Index j) { return !(eventTimeD_[j] <= limit); });
  } else {
    candidates_.clear();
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

double FastEngine::eventTimeBound() const {
  return eventTimeMax_ + windowTime_ * kWindowSumSlack;
}

tEventEntry FastEngine::eventStep() {
  if (fallback_) return fallback_->eventStep();
  const Index e = earliestParticle();
  if (e == 0) noEventPredicted();
  const long double dt = eventTime_[e];
  const Index partner = partner_[e];
  const tEventEntry entry(dt, partner != 0 ? collisionKind : reflectionKind);
  advanceAll(dt);
  if (partner == 0) {
    reflectAtWall(e);
  } else {
    collidePair(e, partner);
  }
  return entry;
}

void FastEngine::reflectAtWall(Index i) {
  bringUpToDate(i);
  const Velocity v = reflectedVelocity(x_[i], y_[i], vx_[i], vy_[i]);
  setVelocity(i, v.vx, v.vy);
  if (courseListsOn_) rebuildCourse(i);
  predictEvent(i);
  // Each partner is read at its particle's turn: a prediction made in this
  // loop can claim a later particle, which then no longer names i.
  for (Index j = nextNaming(0, i, i); j != 0; j = nextNaming(j, i, i)) predictEvent(j);
}

void FastEngine::collidePair(Index a, Index b) {
  bringUpToDate(a);
  bringUpToDate(b);
  const PairVelocities v = collisionResponse(x_[a], y_[a], vx_[a], vy_[a], mass_[a], x_[b], y_[b],
                                             vx_[b], vy_[b], mass_[b]);
  setVelocity(a, v.a.vx, v.a.vy);
  setVelocity(b, v.b.vx, v.b.vy);
  if (courseListsOn_) {
    rebuildCourse(a);
    rebuildCourse(b);
  }
  // As above; a prediction in this loop can also make a later particle name
  // a or b, and that particle is then predicted in its turn.
  for (Index j = nextNaming(0, a, b); j != 0; j = nextNaming(j, a, b)) predictEvent(j);
  repredictPair(a, b);
}

#ifndef NDEBUG
namespace {
[[noreturn]] void broken(const std::string& what, std::int32_t j) {
  throw std::logic_error("fast engine invariant: " + what + " (particle " + std::to_string(j) +
                         ")");
}
}  // namespace

void FastEngine::checkInvariants(Index firstCourse, Index courseSample) const {
  if (fallback_) return;
  // 1. Partners and reverse lists.
  for (Index j = 1; j <= particleCount; ++j) {
    const Index k = partner_[j];
    if (k < 0 || k > particleCount || k == j) broken("partner out of range", j);
    if (k != 0 && std::count(namedBy_[k].begin(), namedBy_[k].end(), j) != 1)
      broken("partner missing from its reverse list", j);
    for (const Index m : namedBy_[j])
      if (partner_[m] != j) broken("reverse list names a particle that does not name it", j);
  }
  // 2. Sync steps.
  if (static_cast<std::int64_t>(window_.size()) != step_ - windowStart_) broken("window length", 0);
  const std::int64_t known = latestBoundary().step;
  if (known < windowStart_ || known > step_) broken("latest boundary", 0);
  for (Index j = 1; j <= particleCount; ++j)
    if (syncStep_[j] > step_) broken("sync step", j);
  // 3. Copies within their drift bound, positions within the bound.
  const double steps = driftSteps();
  const double X = (positionMax_ + speedMax_ * windowTime_ * kWindowSumSlack) * (1 + 8 * kU);
  const double positionDrift = 4 * kU * (X * (steps + 2) + speedMax_ * windowTime_);
  const double timeDrift = screen::eventTimeDrift(eventTimeBound(), steps, windowTime_);
  std::vector<tParticle> now(static_cast<std::size_t>(particleCount) + 1);
  for (Index j = 1; j <= particleCount; ++j) {
    const tParticle& q = now[static_cast<std::size_t>(j)] = replayed(j);
    if (std::fabs(static_cast<long double>(xd_[j]) - q.position[0]) > positionDrift ||
        std::fabs(static_cast<long double>(yd_[j]) - q.position[1]) > positionDrift)
      broken("position copy beyond its drift bound", j);
    if (std::fabs(xd_[j]) > positionMaxEver_ || std::fabs(yd_[j]) > positionMaxEver_)
      broken("position beyond the largest position seen", j);
    if (std::fabs(xd_[j]) > X || std::fabs(yd_[j]) > X)
      broken("position beyond the window bound", j);
    if (q.eventTime < static_cast<long double>(kFar) &&
        std::fabs(static_cast<long double>(eventTimeD_[j]) - q.eventTime) > timeDrift)
      broken("event time copy beyond its drift bound", j);
  }
  // 4. Course lists against the exact computation.
  for (Index n = 0; n < courseSample; ++n) {
    const Index i = (firstCourse - 1 + n) % particleCount + 1;
    if (!courseListsUsable(i)) continue;
    const tParticle& a = now[static_cast<std::size_t>(i)];
    for (Index j = 1; j <= particleCount; ++j) {
      if (j == i) continue;
      const tParticle& b = now[static_cast<std::size_t>(j)];
      const long double t =
          pairTimeOf(b.position[0], b.position[1], b.velocity[0], b.velocity[1], b.radius,
                     a.position[0], a.position[1], a.velocity[0], a.velocity[1], a.radius);
      if (t != noEvent && std::find(courses_[i].begin(), courses_[i].end(), j) == courses_[i].end())
        broken("course list misses partner " + std::to_string(j), i);
    }
  }
}
#endif

}  // namespace gasrun
