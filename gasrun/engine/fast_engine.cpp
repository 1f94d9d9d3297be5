// Invariants between events (checkInvariants() tests them in builds with
// invariant checks):
//
// 1. Partners and reverse lists agree: j is in namedBy_[k] exactly when
//    partner_[j] == k > 0, once.
// 2. No particle is ahead of the present: syncStep_[j] <= step_; window_
//    holds the step_ - windowStart_ time steps since windowStart_ (at most
//    2 kWindowLongest, within its reserved length; every step of it after
//    lastUnsplit_ splits into two doubles), and every particle's exact
//    state is known at windowStart_ or later, so replaying them brings any
//    particle up to date.
// 3. The double copies now stay within their drift bound of the exact
//    values, and every |position component|, exact or copy, within
//    positionBound().
// 4. A usable course list is a superset of what a full scan finds: every
//    partner j left out of the list of i yields "no event" when computed
//    exactly now.
#include "gasrun/engine/fast_engine.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "gasrun/engine/collision_response.h"
#include "gasrun/engine/event_times.h"
#include "gasrun/engine/gas_constants.h"
#include "gasrun/engine/reference_engine.h"
#include "platform/floating_point.h"

namespace gasrun {

namespace {

using screen::kFar;
using screen::kU;
using screen::kUe;

// At each window boundary the second thread brings all particles up to
// date as of that boundary. A boundary is passed once the window has
// kWindow steps and the job of the previous boundary is complete, at
// kWindowLongest steps at the latest (waiting for the job then): a window
// whose events went faster than the job gives the job a few more steps
// instead of the event loop replaying its chunks itself. A particle needed
// later is replayed from the latest boundary complete (at most
// 2 kWindowLongest steps); the copies drift for at most 2 kWindowLongest
// steps before they are taken afresh from exact values. A short window
// keeps both small; each boundary costs the event loop a pass over the
// copies. Where the boundaries fall changes no result: they only decide
// where replays start and how wide the copies' margins are.
constexpr std::int64_t kWindow = 32;
constexpr std::int64_t kWindowLongest = 2 * kWindow;

// The range of speeds (m/s) for which the double copies are proven safe. A
// gas keeps its speed scale for the whole run (the energy is conserved), so
// the largest speed stays within a factor sqrt(2 particleCount) of its
// start, inside the screen's range (screen_margins.h); the event times it
// implies (a chord over the slowest speed) stay far inside the double
// range. At room temperature speeds are about 1e2 to 1e3.
constexpr long double kSlowest = 1e-30L;
constexpr long double kFastest = 1e30L;

// The bound on all positions of a window grows by the largest speed times
// the double sum of the window's |dt|. The factor covers the rounding of
// that sum (relative error at most kWindowLongest u, about 1e-14) with room to
// spare.
constexpr double kWindowSumSlack = 1.0001;

// The course lists rely on every centre staying within kCapPosition of the
// origin, and on the exact positions leaving their straight lines by less
// than kDeviation over the whole run. The reflections keep the centres
// within rounding of R = 1; the bound the engine can prove for a window
// (positionBound) adds the largest speed times the time of two windows,
// a few hundredths of R, to the epoch values.
constexpr double kCapPosition = 2;
constexpr double kDeviation = 1e-9;

#ifdef INVARIANT_CHECKS
// How often a run checks the invariants itself, and for how many particles'
// course lists (each costs a pair time with every other particle).
constexpr std::int64_t kSelfCheckEvery = 4096;
constexpr std::int32_t kSelfCheckSample = 16;
#endif

// A list that grows longer (margins widened by unusual time steps) is given
// up until the particle's next rebuild; its predictions screen afresh.
constexpr std::size_t kLongestCourse = 64;

// Candidate lists of a prediction up to this length are ordered by picking
// the smallest bound as often as needed; longer ones are sorted.
constexpr std::size_t kPickedCandidates = 16;
// Candidates of a prediction whose states are loaded ahead.
constexpr std::size_t kPrefetched = 16;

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
  for (auto* v : {&xe_, &ye_, &vxd_, &vyd_, &eventAt_}) v->assign(n, 0.0);
  for (auto* v : {&xef_, &yef_, &vxf_, &vyf_}) v->assign(n, 0.0f);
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
  lastUnsplit_ = 0;
  window_.clear();
  // The steps of the previous window and this one; a job in flight reads
  // the previous window's, which must therefore never move.
  window_.reserve(2 * kWindowLongest);
  touched_.assign((static_cast<std::size_t>(particleCount) + 63) / 64, 0);
  blockFloor_.assign((static_cast<std::size_t>(particleCount) + kBlock - 1) / kBlock, 0.0);
  clock_ = windowTime_ = boundaryTime_ = speedMax_ = radiusMax_ = 0;
  previousPositionBound_ = previousEventTimeBound_ = epochPositionMax_ = epochEventTimeMax_ = 0;
  for (Index j = 1; j <= particleCount; ++j) {
    const tParticle& q = particles[static_cast<std::size_t>(j)];
    x_[j] = q.position[0];
    y_[j] = q.position[1];
    radius_[j] = q.radius;
    mass_[j] = q.mass;
    setPartner(j, q.partner);
    active_[j] = q.active;
    radiusMax_ = std::max(radiusMax_, static_cast<double>(radius_[j]));
    setVelocity(j, q.velocity[0], q.velocity[1]);
    setEventTime(j, q.eventTime);
  }
  resetFloors();

  // Boundary 0: the particles as loaded, exact, with copies that are their
  // roundings.
  std::vector<BoundaryReplay::Exact> exact(n);
  std::vector<BoundaryReplay::Velocity> velocity(n);
  for (Index j = 1; j <= particleCount; ++j) {
    exact[static_cast<std::size_t>(j)] = {x_[j], y_[j], eventTime_[j]};
    velocity[static_cast<std::size_t>(j)] = {vx_[j], vy_[j]};
  }
  if (!replay_) replay_ = std::make_unique<BoundaryReplay>(replayMode_);
  replay_->reset(exact, velocity);
  pendingJob_ = previousJob_ = replay_->postedJobs();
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
  for (auto* v : {&xe_, &ye_, &vxd_, &vyd_, &eventAt_}) v->release();
  for (auto* v : {&xef_, &yef_, &vxf_, &vyf_}) v->release();
  std::vector<TimeStep>().swap(window_);
  std::vector<BoundaryReplay::Changed>().swap(changed_);
  std::vector<std::uint64_t>().swap(touched_);
}

BoundaryReplay::Exact FastEngine::stateNow(Index j) const {
  std::int64_t from = syncStep_[j];
  BoundaryReplay::Exact e{x_[j], y_[j], eventTime_[j]};
  if (from < boundaryStep_) {
    // The boundary posted last once j's chunk of it is replayed, else the
    // one before, which is complete.
    const auto k = static_cast<std::size_t>(j);
    const BoundaryReplay::Boundary& b =
        replay_->result(replay_->ready(pendingJob_, k) ? pendingJob_ : previousJob_);
    if (from < b.step) {
      e = b.exact[k];
      from = b.step;
    }
  }
  return replaySteps(window_.data() + (from - windowStart_),
                     window_.data() + (step_ - windowStart_), lastUnsplit_ <= from, e, vx_[j],
                     vy_[j]);
}

void FastEngine::bringUpToDate(Index j) {
  if (syncStep_[j] == step_) return;
  // The first time since the last boundary: the next job must take this
  // particle's state from here.
  if (syncStep_[j] <= boundaryStep_) {
    const auto k = static_cast<std::size_t>(j - 1);
    touched_[k / 64] |= std::uint64_t{1} << (k % 64);
  }
  const auto [x, y, t] = stateNow(j);
  x_[j] = x;
  y_[j] = y;
  eventTime_[j] = t;
  syncStep_[j] = step_;
  resetCopy(j);
  resetEventTimeCopy(j);
}

// The epoch values that extrapolate to the rounded exact values now: the
// copies now are then within a few roundings of them (the argument is at
// passBoundary).
void FastEngine::resetCopy(Index j) {
  xe_[j] = static_cast<double>(x_[j]) - vxd_[j] * clock_;
  ye_[j] = static_cast<double>(y_[j]) - vyd_[j] * clock_;
  roundPosition(j);
  epochPositionMax_ = std::max({epochPositionMax_, std::fabs(xe_[j]), std::fabs(ye_[j])});
}

void FastEngine::resetEventTimeCopy(Index j) {
  eventAt_[j] = static_cast<double>(eventTime_[j]) + clock_;
  lowerFloor(j);
  const double magnitude = std::fabs(eventAt_[j]);
  if (magnitude < kFar) epochEventTimeMax_ = std::max(epochEventTimeMax_, magnitude);
}

tParticle FastEngine::replayed(Index i) const {
  tParticle q;
  const auto [x, y, t] = stateNow(i);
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

// The copies. A copy now is computed from the epoch values (the copies at
// the latest boundary, or for a particle brought up to date since, the
// values that extrapolate to its rounded exact state then) with the double
// clock c, the rounded sum of the rounded time steps since the epoch:
// fl(e + fl(v c)) for a position, e - c (in real arithmetic) for an event
// time. Over n steps since the boundary before the epoch (at most
// 2 kWindowLongest) with total |dt| T, every |position| and |epoch position|
// within X + W T and every |velocity component| within W:
// - the clock is within (n + 1) u T of the exact sum of the steps, and the
//   exact position leaves x + v (sum of dt) by at most ue (n X + W T);
// - a copy taken from the rounding of an exact value (u X), extrapolated
//   back to the epoch (u (X + 2 W T)), forward over one epoch and, at the
//   next boundary, over the next (u (X + 2 W T) each), with the velocity's
//   rounding (u W T) and the clock's error ((n + 1) u W T), is within
//   4u X + (n + 8) u W T + ue (n X + W T) of the exact value; a copy taken
//   at a boundary from the rounding of the exact value at the boundary
//   before is within less.
// Both are below screen::positionDrift = 4u (X (n + 2) + W T (n + 3)); the
// event times alike below screen::eventTimeDrift.
//
// At the boundary B' = step_, with the job for the boundary B =
// boundaryStep_ posted at B. Once that job is complete every particle's
// exact state at B is known: the copies of a particle not brought up to
// date since B are taken from the roundings of its exact values at B and
// extrapolated to B', those of the others extrapolated from their epoch
// values. B' becomes the epoch, B the start of the drift count; the
// bounds of the epoch that ends here cover the steps from B to B'. Then
// the job for B' is posted: the window's time steps and the state of every
// particle brought up to date since B.
void FastEngine::passBoundary() {
  replay_->wait();
  previousJob_ = pendingJob_;
  const BoundaryReplay::Boundary& b = replay_->result(pendingJob_);
  // Flags the replay raised on the other thread are raised here, where the
  // run checks them.
  if (b.flags != 0) std::feraiseexcept(b.flags);
  previousPositionBound_ = positionBound();
  previousEventTimeBound_ = eventTimeBound();
  positionMaxEver_ = std::max(positionMaxEver_, previousPositionBound_);
  windowTime_ = boundaryTime_;
  window_.erase(window_.begin(), window_.begin() + (b.step - windowStart_));
  windowStart_ = b.step;

  // The first boundary is taken when the gas is loaded, before its first
  // predictions: every particle counts as changed after it.
  const std::int64_t unchangedUpTo = b.step == 0 ? -1 : b.step;
  const screen::EpochMaxima maxima = screen::refreshEpoch(
      static_cast<std::size_t>(particleCount),
      {xe_.particlesData(), ye_.particlesData(), eventAt_.particlesData(), vxd_.particlesData(),
       vyd_.particlesData(), xef_.particlesData(), yef_.particlesData()},
      syncStep_.particlesData(), unchangedUpTo, b.xd.data(), b.yd.data(), b.td.data(), clock_);
  epochPositionMax_ = maxima.position;
  epochEventTimeMax_ = maxima.eventTime;
  clock_ = 0;
  boundaryTime_ = 0;
  resetFloors();

  changed_.clear();
  const auto change = [this](Index j) {
    changed_.push_back({j, syncStep_[j], {x_[j], y_[j], eventTime_[j]}, {vx_[j], vy_[j]}});
  };
  if (b.step == 0) {
    for (Index j = 1; j <= particleCount; ++j) change(j);
  } else {
    for (std::size_t w = 0; w < touched_.size(); ++w)
      for (std::uint64_t bits = touched_[w]; bits != 0; bits &= bits - 1)
        change(static_cast<Index>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))) + 1);
  }
  std::fill(touched_.begin(), touched_.end(), 0);
  replay_->post(step_, window_.data() + (b.step - windowStart_),
                static_cast<std::size_t>(step_ - b.step), lastUnsplit_ <= b.step, changed_);
  pendingJob_ = replay_->postedJobs();
  boundaryStep_ = step_;
}

void FastEngine::advanceAll(long double dt) {
  if (const std::int64_t steps = step_ - boundaryStep_;
      steps >= kWindow && (steps == kWindowLongest || replay_->complete()))
    passBoundary();
  ++step_;
  window_.push_back(TimeStep::of(dt));
  if (!window_.back().splits) lastUnsplit_ = step_;
  const double dtd = static_cast<double>(dt);
  windowTime_ += std::fabs(dtd);
  boundaryTime_ += std::fabs(dtd);
  clock_ += dtd;
  distance_ += std::fabs(dtd) * speedMax_;
  // Going back in time undoes the growth of B that the course lists rely on:
  // every list built before this step is stale from now on.
  if (dt < 0) lastNegativeStep_ = step_;
}

void FastEngine::lowerFloor(Index j) {
  double& floor = blockFloor_[static_cast<std::size_t>(j - 1) / kBlock];
  floor = std::min(floor, eventAt_[j]);  // a NaN copy leaves the floor
}

void FastEngine::resetFloors() {
  const double* times = eventAt_.particlesData();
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
  resetEventTimeCopy(j);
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
  resetCopy(j);  // j is up to date: its velocity changes only then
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
  bounds.position = positionBound();
  bounds.span = bounds.position;
  bounds.speed = speedMax_;
  bounds.steps = driftSteps();
  bounds.windowTime = windowTime_;
  bounds.radiusMax = radiusMax_;
  bounds.deviation = 0;
  return bounds;
}

bool FastEngine::screenPairsWith(Index i, bool forCourseList, Index second) {
  screen::ScreenBounds bounds = presentBounds();
  if (forCourseList) {
    bounds.span = std::max(bounds.position, kCapPosition);
    bounds.deviation = kDeviation;
  }
  const std::optional<screen::PairMargins> margins = screen::pairMargins(bounds);
  if (!margins) return false;
  candidates_.clear();
  secondCandidates_.clear();
  const std::optional<screen::FloatMargins> floatMargins = screen::floatMargins(bounds, *margins);
  const screen::FloatCopies floats{xef_.particlesData(), yef_.particlesData(), vxf_.particlesData(),
                                   vyf_.particlesData(), static_cast<float>(clock_)};
  const auto n = static_cast<std::size_t>(particleCount);
  if (second == 0) {
    screen::screenPairs(width_, n, copies(), copyNow(i), *margins, 1, candidates_,
                        floatMargins ? &floats : nullptr, floatMargins ? &*floatMargins : nullptr);
  } else {
    screen::screenPairsTwo(width_, n, copies(), copyNow(i), copyNow(second), *margins, 1,
                           candidates_, secondCandidates_, floatMargins ? &floats : nullptr,
                           floatMargins ? &*floatMargins : nullptr);
    screenedPairs_ += particleCount - static_cast<std::int64_t>(secondCandidates_.size());
  }
  screenedPairs_ += particleCount - static_cast<std::int64_t>(candidates_.size());
  return true;
}

// A list certifies the pairs (i, j) left out of it as of the later of the
// two particles' rebuilds, which is at or after i's own; it holds while no
// time step since then was negative.
bool FastEngine::courseListsUsable(Index i) const {
  // Every position of the run so far was within these bounds of the centre.
  return courseListsOn_ && courseStep_[i] >= lastNegativeStep_ &&
         std::max(positionMaxEver_, positionBound()) <= kCapPosition &&
         kUe * (static_cast<double>(step_) * kCapPosition + distance_) < kDeviation / 2;
}

void FastEngine::rebuildCourse(Index j) {
  bringUpToDate(j);
  if (!screenPairsWith(j, true)) {
    courseListsOn_ = false;
    return;
  }
  updateCourses(j, candidates_);
}

// Screening both in one pass gives each the candidates it would get alone:
// updating a's lists changes none of the copies b's screen reads.
void FastEngine::rebuildCourses(Index a, Index b) {
  bringUpToDate(a);
  bringUpToDate(b);
  if (!screenPairsWith(a, true, b)) {
    courseListsOn_ = false;
    return;
  }
  updateCourses(a, candidates_);
  updateCourses(b, secondCandidates_);
}

void FastEngine::updateCourses(Index j, const std::vector<Index>& candidates) {
  std::vector<Index>& own = courses_[j];
  own.clear();
  courseStep_[j] = step_;
  const auto giveUp = [this](Index i) {
    courses_[i].clear();
    courseStep_[i] = kStale;
  };
  if (candidates.size() > kLongestCourse) giveUp(j);
  // The candidates' lists lie anywhere in memory: all are loaded at once
  // rather than one after the other.
  for (const Index i : candidates) __builtin_prefetch(courses_[i].data());
  for (const Index i : candidates) {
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
  partners_.clear();
  for (const Index j : *candidates)
    if (j != i && active_[j]) partners_.push_back(j);
  bounds_.assign(partners_.size(), 0.0);
  if (slack)
    screen::pairTimeLowerBounds(width_, *slack, copyNow(i), copies(), partners_.data(),
                                partners_.size(), 1, bounds_.data());
  ordered_.clear();
  for (std::size_t k = 0; k < partners_.size(); ++k) ordered_.push_back({bounds_[k], partners_[k]});
  // Usually the first candidate or two decide: the candidates are put in
  // order only as far as they are used, a short list by picking the
  // smallest each time, a longer one from a heap (the same order as a sort:
  // no two candidates are equal).
  const bool pick = slack && ordered_.size() <= kPickedCandidates;
  const auto later = [](const std::pair<double, Index>& a, const std::pair<double, Index>& b) {
    return b < a;
  };
  if (!pick) std::make_heap(ordered_.begin(), ordered_.end(), later);
  // Usually the first few are computed (the smallest of a heap lie near its
  // top).
  for (std::size_t k = 0; k < std::min<std::size_t>(ordered_.size(), kPrefetched); ++k)
    prefetchState(ordered_[k].second);
  // The next candidate goes to the back of the candidates left.
  for (auto left = ordered_.end(); left != ordered_.begin(); --left) {
    if (pick) {
      std::iter_swap(left - 1, std::min_element(ordered_.begin(), left));
    } else {
      std::pop_heap(ordered_.begin(), left, later);
    }
    const auto [bound, j] = *(left - 1);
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
// has a copy within twice the copies' drift bound of the smallest copy, and
// so an epoch value within that (and the rounding of the sum that gives the
// limit) of the smallest epoch value. Only those are brought up to date and
// compared exactly, keeping the lowest index on equal times. The epoch
// values are searched block by block, the block with the lowest floor
// first; a block whose floor is above the smallest value found plus the
// margin holds no candidate.
FastEngine::Index FastEngine::earliestParticle() {
  const double bound = eventTimeBound();
  const double margin = 2 * screen::eventTimeDrift(bound, driftSteps(), windowTime_) +
                        4 * kU * (bound + boundaryTime_);
  candidates_.clear();
  const std::size_t blocks = blockFloor_.size();
  const double* times = eventAt_.particlesData();
  const auto blockSize = [](std::size_t b) {
    return std::min(kBlock, static_cast<std::size_t>(particleCount) - b * kBlock);
  };
  // The smallest value: only a block whose floor is below the smallest
  // found so far can hold a smaller one; a block searched gets its minimum
  // as its floor. Then the candidates, from every block whose floor is
  // within the margin.
  const auto searchBlock = [&](std::size_t b) {
    return blockFloor_[b] = screen::smallestOf(blockSize(b), times + b * kBlock);
  };
  const std::size_t lowest = static_cast<std::size_t>(
      std::min_element(blockFloor_.begin(), blockFloor_.end()) - blockFloor_.begin());
  double smallest = searchBlock(lowest);
  for (std::size_t b = 0; b < blocks; ++b)
    if (blockFloor_[b] < smallest) smallest = std::min(smallest, searchBlock(b));
  const double limit = smallest + margin;
  if (smallest < kFar && limit < kFar) {
    for (std::size_t b = 0; b < blocks; ++b)
      if (blockFloor_[b] <= limit)
        screen::collectAtMost(blockSize(b), times + b * kBlock, limit,
                              static_cast<Index>(b * kBlock) + 1, candidates_);
  } else {
    candidates_.clear();
    for (Index j = 1; j <= particleCount; ++j) candidates_.push_back(j);
  }
  long double best = noEvent;
  Index e = 0;
  // The winner's partner is brought up to date next, for the collision.
  for (const Index j : candidates_) {
    prefetchState(j);
    if (partner_[j] != 0) prefetchState(partner_[j]);
  }
  // The lowest index wins among equal times (the candidates ascend; the
  // rule keeps it so whatever their order).
  for (const Index j : candidates_) {
    bringUpToDate(j);
    if (eventTime_[j] < best || (eventTime_[j] == best && j < e)) {
      best = eventTime_[j];
      e = j;
    }
  }
  return e;
}

// The bounds for the steps since windowStart_: those of the previous epoch
// and those of the current one. In the current epoch a copy now is within
// P = (largest |epoch value| + W |clock|) (1 + 4u) of 0 (a position; an
// event time alike with W = 1), and |clock| within the sum of |dt| since the
// epoch times kWindowSumSlack. An exact value is within the drift of its
// copy, d + 4u (n + 2) X with d the drift's term in T; so X = (P + d)
// (1 + 8u (n + 3)) bounds it: X (1 - 4u (n + 2)) >= P + d, with room for
// the roundings of this evaluation.
double FastEngine::windowBound(double epochMax, double rate, double previous) const {
  const double n = driftSteps();
  const double P = (epochMax + rate * boundaryTime_ * kWindowSumSlack) * (1 + 4 * kU);
  const double current = (P + 4 * kU * rate * windowTime_ * (n + 3)) * (1 + 8 * kU * (n + 3));
  return std::max(previous, current);
}

double FastEngine::positionBound() const {
  return windowBound(epochPositionMax_, speedMax_, previousPositionBound_);
}

double FastEngine::eventTimeBound() const {
  return windowBound(epochEventTimeMax_, 1, previousEventTimeBound_);
}

tEventEntry FastEngine::eventStep() {
  if (fallback_) return fallback_->eventStep();
  replay_->loadAhead();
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
#ifdef INVARIANT_CHECKS
  // Every run of such a build checks itself now and then, the course lists
  // of a different few particles each time.
  if (step_ % kSelfCheckEvery == 0)
    checkInvariants(
        static_cast<Index>(step_ / kSelfCheckEvery * kSelfCheckSample % particleCount) + 1,
        kSelfCheckSample);
#endif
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
  // The particles naming a or b are predicted below, each brought up to date.
  for (const Index k : {a, b})
    for (const Index j : namedBy_[k]) prefetchState(j);
  bringUpToDate(a);
  bringUpToDate(b);
  const PairVelocities v = collisionResponse(x_[a], y_[a], vx_[a], vy_[a], mass_[a], x_[b], y_[b],
                                             vx_[b], vy_[b], mass_[b]);
  setVelocity(a, v.a.vx, v.a.vy);
  setVelocity(b, v.b.vx, v.b.vy);
  if (courseListsOn_) rebuildCourses(a, b);
  // As above; a prediction in this loop can also make a later particle name
  // a or b, and that particle is then predicted in its turn.
  for (Index j = nextNaming(0, a, b); j != 0; j = nextNaming(j, a, b)) predictEvent(j);
  repredictPair(a, b);
}

#ifdef INVARIANT_CHECKS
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
  if (static_cast<std::int64_t>(window_.size()) != step_ - windowStart_ ||
      window_.size() > static_cast<std::size_t>(2 * kWindowLongest) ||
      window_.capacity() < static_cast<std::size_t>(2 * kWindowLongest))
    broken("window length", 0);
  for (std::size_t s = 0; s < window_.size(); ++s)
    if (!window_[s].splits && windowStart_ + static_cast<std::int64_t>(s) + 1 > lastUnsplit_)
      broken("a step that does not split after the last one recorded", 0);
  const std::int64_t known = replay_->result(previousJob_).step;
  if (known < windowStart_ || known > step_) broken("latest boundary", 0);
  for (Index j = 1; j <= particleCount; ++j)
    if (syncStep_[j] > step_) broken("sync step", j);
  // 3. Copies within their drift bound, positions within the bound.
  const double steps = driftSteps();
  const double X = positionBound();
  const double positionDrift = screen::positionDrift(X, speedMax_, steps, windowTime_);
  const double timeDrift = screen::eventTimeDrift(eventTimeBound(), steps, windowTime_);
  std::vector<tParticle> now(static_cast<std::size_t>(particleCount) + 1);
  for (Index j = 1; j <= particleCount; ++j) {
    const tParticle& q = now[static_cast<std::size_t>(j)] = replayed(j);
    const screen::ScreenedParticle copy = copyNow(j);
    if (std::fabs(static_cast<long double>(copy.x) - q.position[0]) > positionDrift ||
        std::fabs(static_cast<long double>(copy.y) - q.position[1]) > positionDrift)
      broken("position copy beyond its drift bound", j);
    if (std::fabs(xe_[j]) > epochPositionMax_ || std::fabs(ye_[j]) > epochPositionMax_)
      broken("epoch position beyond the largest of the epoch", j);
    if (std::fabs(copy.x) > X || std::fabs(copy.y) > X || std::fabs(q.position[0]) > X ||
        std::fabs(q.position[1]) > X)
      broken("position beyond the window bound", j);
    const long double timeCopy =
        static_cast<long double>(eventAt_[j]) - static_cast<long double>(clock_);
    if (q.eventTime < static_cast<long double>(kFar) &&
        std::fabs(timeCopy - q.eventTime) > timeDrift)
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
