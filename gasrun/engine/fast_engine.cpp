// Invariants between events (checkInvariants() tests them in builds with
// invariant checks):
//
// 1. Partners and reverse lists agree: j is in exact_.namedBy[k] exactly when
//    exact_.partner[j] == k > 0, once.
// 2. No particle is ahead of the present: exact_.syncStep[j] <= window_.step; window_.steps
//    holds the window_.step - window_.start time steps since window_.start (at most
//    2 kWindowLongest, within its reserved length; every step of it after
//    window_.lastUnsplit splits into two doubles), and every particle's exact
//    state is known at window_.start or later, so replaying them brings any
//    particle up to date.
// 3. The double copies now stay within their drift bound of the exact
//    values, and every |position component|, exact or copy, within
//    positionBound().
// 4. A usable neighbour list is a superset of what a full scan finds: every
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
// kWindow steps and the job of the previous boundary is complete, at twice
// that at the latest (waiting for the job then): a window whose events went
// faster than the job gives the job a few more steps instead of the event
// loop replaying its chunks itself. kWindowLongest is the longest window of
// either kind. A particle needed
// later is replayed from the latest boundary complete (at most
// 2 kWindowLongest steps); the copies drift for at most 2 kWindowLongest
// steps before they are taken afresh from exact values. A short window
// keeps both small; each boundary costs the event loop a pass over the
// copies. Where the boundaries fall changes no result: they only decide
// where replays start and how wide the copies' margins are.
//
// When the jobs run on the event loop itself (one thread), nothing is
// gained by replaying soon, and a longer window, kWindowOnLoop, spends
// less on each particle's replay (its set-up and the first steps' wait for
// the x87 unit) and on the boundaries' passes over the copies.
constexpr std::int64_t kWindow = 32;
constexpr std::int64_t kWindowOnLoop = 128;
constexpr std::int64_t kWindowLongest = 2 * std::max(kWindow, kWindowOnLoop);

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
// that sum (relative error at most kWindowLongest u, about 3e-14) with room to
// spare.
constexpr double kWindowSumSlack = 1.0001;

// The neighbour lists rely on every centre staying within kCapPosition of the
// origin, and on the exact positions leaving their straight lines by less
// than kDeviation while a list is relied on. The reflections keep the
// centres within rounding of R = 1; the bound the engine can prove for a
// window (positionBound) adds the largest speed times the time of two
// windows, a few hundredths of R, to the epoch values. The deviation widens
// the lists' margins by some 8 a w^2 kDeviation in S^2 V - C^2 (a and w as
// in screen_margins.cpp), a thousandth of a typical pair's S^2 V at this
// value, and holds for some 4 million steps after a list's build, far
// longer than a particle keeps its velocity; a list older than that is
// given up until its next build.
constexpr double kCapPosition = 2;
constexpr double kDeviation = 1e-12;

#ifdef INVARIANT_CHECKS
// How often a run checks the invariants itself, and for how many particles'
// neighbour lists (each costs a pair time with every other particle).
constexpr std::int64_t kSelfCheckEvery = 4096;
constexpr std::int32_t kSelfCheckSample = 16;
#endif

// A list that grows longer (margins widened by unusual time steps) is given
// up until the particle's next rebuild; its predictions screen afresh.
constexpr std::size_t kLongestList = 64;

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
  rebuildAllNeighbours();
  for (Index j = 1; j <= particleCount; ++j) predictEvent(j);
}

void FastEngine::load(const std::vector<tParticle>& particles) {
  fallback_.reset();
  if (replay_) replay_->wait();  // a job of the previous gas reads the window
  const std::size_t n = static_cast<std::size_t>(particleCount) + 1;
  exact_ = ExactState(n);
  copy_ = EpochCopies(n);
  window_ = Window{};
  // The steps of the previous window and this one; a job in flight reads
  // the previous window's, which must therefore never move.
  window_.steps.reserve(2 * kWindowLongest);
  magnitudes_ = Magnitudes{};
  boundary_ = Boundaries(static_cast<std::size_t>(particleCount));
  neighbours_ = NeighbourLists(n);
  for (Index j = 1; j <= particleCount; ++j) {
    const tParticle& q = particles[static_cast<std::size_t>(j)];
    exact_.x[j] = q.position[0];
    exact_.y[j] = q.position[1];
    exact_.radius[j] = q.radius;
    exact_.mass[j] = q.mass;
    setPartner(j, q.partner);
    exact_.active[j] = q.active;
    magnitudes_.radiusMax = std::max(magnitudes_.radiusMax, static_cast<double>(exact_.radius[j]));
    setVelocity(j, q.velocity[0], q.velocity[1]);
    setEventTime(j, q.eventTime);
  }
  resetFloors();

  // Boundary 0: the particles as loaded, exact, with copies that are their
  // roundings.
  std::vector<BoundaryReplay::Exact> exact(n);
  std::vector<BoundaryReplay::Velocity> velocity(n);
  for (Index j = 1; j <= particleCount; ++j) {
    exact[static_cast<std::size_t>(j)] = {exact_.x[j], exact_.y[j], exact_.eventTime[j]};
    velocity[static_cast<std::size_t>(j)] = {exact_.vx[j], exact_.vy[j]};
  }
  if (!replay_) replay_ = std::make_unique<BoundaryReplay>(replayMode_);
  replay_->reset(exact, velocity);
  boundary_.pendingJob = boundary_.previousJob = replay_->postedJobs();
}

void FastEngine::release() {
  // First the replay: a job in flight reads the window and the changed
  // particles.
  replay_.reset();
  if (fallback_) {
    fallback_->release();
    return;
  }
  exact_ = ExactState();
  copy_ = EpochCopies();
  window_ = Window{};
  boundary_ = Boundaries();
  neighbours_ = NeighbourLists();
}

BoundaryReplay::Exact FastEngine::stateNow(Index j) const {
  std::int64_t from = exact_.syncStep[j];
  BoundaryReplay::Exact e{exact_.x[j], exact_.y[j], exact_.eventTime[j]};
  if (from < boundary_.step) {
    // The boundary posted last once j's chunk of it is replayed, else the
    // one before, which is complete.
    const auto k = static_cast<std::size_t>(j);
    const BoundaryReplay::Boundary& b = replay_->result(
        replay_->ready(boundary_.pendingJob, k) ? boundary_.pendingJob : boundary_.previousJob);
    if (from < b.step) {
      e = b.exact[k];
      from = b.step;
    }
  }
  return replaySteps(window_.steps.data() + (from - window_.start),
                     window_.steps.data() + (window_.step - window_.start),
                     window_.lastUnsplit <= from, e, exact_.vx[j], exact_.vy[j]);
}

void FastEngine::bringUpToDate(Index j) {
  if (exact_.syncStep[j] == window_.step) return;
  // The first time since the last boundary: the next job must take this
  // particle's state from here.
  if (exact_.syncStep[j] <= boundary_.step) {
    const auto k = static_cast<std::size_t>(j - 1);
    boundary_.touched[k / 64] |= std::uint64_t{1} << (k % 64);
  }
  const auto [x, y, t] = stateNow(j);
  exact_.x[j] = x;
  exact_.y[j] = y;
  exact_.eventTime[j] = t;
  exact_.syncStep[j] = window_.step;
  resetCopy(j);
  resetEventTimeCopy(j);
}

// The epoch values that extrapolate to the rounded exact values now: the
// copies now are then within a few roundings of them (the argument is at
// passBoundary).
void FastEngine::resetCopy(Index j) {
  copy_.x[j] = static_cast<double>(exact_.x[j]) - copy_.vx[j] * copy_.clock;
  copy_.y[j] = static_cast<double>(exact_.y[j]) - copy_.vy[j] * copy_.clock;
  roundPosition(j);
  magnitudes_.epochPositionMax =
      std::max({magnitudes_.epochPositionMax, std::fabs(copy_.x[j]), std::fabs(copy_.y[j])});
}

void FastEngine::resetEventTimeCopy(Index j) {
  copy_.eventTime[j] = static_cast<double>(exact_.eventTime[j]) + copy_.clock;
  lowerFloor(j);
  const double magnitude = std::fabs(copy_.eventTime[j]);
  if (magnitude < kFar)
    magnitudes_.epochEventTimeMax = std::max(magnitudes_.epochEventTimeMax, magnitude);
}

tParticle FastEngine::replayed(Index i) const {
  tParticle q;
  const auto [x, y, t] = stateNow(i);
  q.position = {x, y};
  q.velocity = {exact_.vx[i], exact_.vy[i]};
  q.eventTime = t;
  q.radius = exact_.radius[i];
  q.mass = exact_.mass[i];
  q.partner = exact_.partner[i];
  q.active = exact_.active[i] != 0;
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
// At the boundary B' = window_.step, with the job for the boundary B =
// boundary_.step posted at B. Once that job is complete every particle's
// exact state at B is known: the copies of a particle not brought up to
// date since B are taken from the roundings of its exact values at B and
// extrapolated to B', those of the others extrapolated from their epoch
// values. B' becomes the epoch, B the start of the drift count; the
// bounds of the epoch that ends here cover the steps from B to B'. Then
// the job for B' is posted: the window's time steps and the state of every
// particle brought up to date since B.
void FastEngine::passBoundary() {
  replay_->wait();
  boundary_.previousJob = boundary_.pendingJob;
  const BoundaryReplay::Boundary& b = replay_->result(boundary_.pendingJob);
  // Flags the replay raised on the other thread are raised here, where the
  // run checks them.
  if (b.flags != 0) std::feraiseexcept(b.flags);
  magnitudes_.previousPositionBound = positionBound();
  magnitudes_.previousEventTimeBound = eventTimeBound();
  magnitudes_.positionMaxEver =
      std::max(magnitudes_.positionMaxEver, magnitudes_.previousPositionBound);
  window_.time = window_.boundaryTime;
  window_.steps.erase(window_.steps.begin(), window_.steps.begin() + (b.step - window_.start));
  window_.start = b.step;

  // The first boundary is taken when the gas is loaded, before its first
  // predictions: every particle counts as changed after it.
  const std::int64_t unchangedUpTo = b.step == 0 ? -1 : b.step;
  const screen::EpochMaxima maxima = screen::refreshEpoch(
      static_cast<std::size_t>(particleCount),
      {copy_.x.particlesData(), copy_.y.particlesData(), copy_.eventTime.particlesData(),
       copy_.vx.particlesData(), copy_.vy.particlesData(), copy_.xFloat.particlesData(),
       copy_.yFloat.particlesData()},
      exact_.syncStep.particlesData(), unchangedUpTo, b.xd.data(), b.yd.data(), b.td.data(),
      copy_.clock);
  magnitudes_.epochPositionMax = maxima.position;
  magnitudes_.epochEventTimeMax = maxima.eventTime;
  copy_.clock = 0;
  window_.boundaryTime = 0;
  resetFloors();

  boundary_.changed.clear();
  const auto change = [this](Index j) {
    boundary_.changed.push_back({j,
                                 exact_.syncStep[j],
                                 {exact_.x[j], exact_.y[j], exact_.eventTime[j]},
                                 {exact_.vx[j], exact_.vy[j]}});
  };
  if (b.step == 0) {
    for (Index j = 1; j <= particleCount; ++j) change(j);
  } else {
    for (std::size_t w = 0; w < boundary_.touched.size(); ++w)
      for (std::uint64_t bits = boundary_.touched[w]; bits != 0; bits &= bits - 1)
        change(static_cast<Index>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))) + 1);
  }
  std::fill(boundary_.touched.begin(), boundary_.touched.end(), 0);
  replay_->post(window_.step, window_.steps.data() + (b.step - window_.start),
                static_cast<std::size_t>(window_.step - b.step), window_.lastUnsplit <= b.step,
                boundary_.changed);
  boundary_.pendingJob = replay_->postedJobs();
  boundary_.step = window_.step;
}

void FastEngine::advanceAll(long double dt) {
  const std::int64_t window = replayMode_ == BoundaryReplay::Mode::onPost ? kWindowOnLoop : kWindow;
  if (const std::int64_t steps = window_.step - boundary_.step;
      steps >= window && (steps == 2 * window || replay_->complete()))
    passBoundary();
  ++window_.step;
  window_.steps.push_back(TimeStep::of(dt));
  if (!window_.steps.back().splits) window_.lastUnsplit = window_.step;
  const double dtd = static_cast<double>(dt);
  window_.time += std::fabs(dtd);
  window_.boundaryTime += std::fabs(dtd);
  copy_.clock += dtd;
  magnitudes_.distance += std::fabs(dtd) * magnitudes_.speedMax;
  // Going back in time undoes the growth of B that the neighbour lists rely on:
  // every list built before this step is stale from now on.
  if (dt < 0) neighbours_.lastNegativeStep = window_.step;
}

void FastEngine::lowerFloor(Index j) {
  double& floor = copy_.blockFloor[static_cast<std::size_t>(j - 1) / kBlock];
  floor = std::min(floor, copy_.eventTime[j]);  // a NaN copy leaves the floor
}

void FastEngine::resetFloors() {
  const double* times = copy_.eventTime.particlesData();
  const auto n = static_cast<std::size_t>(particleCount);
  for (std::size_t b = 0; b < copy_.blockFloor.size(); ++b) {
    const std::size_t end = std::min(n, (b + 1) * kBlock);
    double floor = std::numeric_limits<double>::infinity();
    for (std::size_t k = b * kBlock; k < end; ++k) floor = std::min(floor, times[k]);
    copy_.blockFloor[b] = floor;
  }
}

void FastEngine::setPartner(Index j, Index k) {
  const Index old = exact_.partner[j];
  if (old == k) return;
  if (old != 0) {
    std::vector<Index>& list = exact_.namedBy[old];
    list.erase(std::find(list.begin(), list.end(), j));
  }
  if (k != 0) exact_.namedBy[k].push_back(j);
  exact_.partner[j] = k;
}

FastEngine::Index FastEngine::nextNaming(Index after, Index a, Index b) const {
  Index next = 0;
  for (const Index k : {a, b})
    for (const Index j : exact_.namedBy[k])
      if (j > after && (next == 0 || j < next)) next = j;
  return next;
}

void FastEngine::setEventTime(Index j, long double t) {
  exact_.eventTime[j] = t;
  resetEventTimeCopy(j);
}

void FastEngine::setVelocity(Index j, long double vx, long double vy) {
  exact_.vx[j] = vx;
  exact_.vy[j] = vy;
  copy_.vx[j] = static_cast<double>(vx);
  copy_.vy[j] = static_cast<double>(vy);
  copy_.vxFloat[j] = static_cast<float>(copy_.vx[j]);
  copy_.vyFloat[j] = static_cast<float>(copy_.vy[j]);
  // Rounded up, so that it bounds the exact components too.
  magnitudes_.speedMax = std::max({magnitudes_.speedMax, std::fabs(copy_.vx[j]) * (1 + 4 * kU),
                                   std::fabs(copy_.vy[j]) * (1 + 4 * kU)});
  resetCopy(j);  // j is up to date: its velocity changes only then
}

long double FastEngine::wallTime(Index i) {
  bringUpToDate(i);
  return wallTimeOf(exact_.x[i], exact_.y[i], exact_.vx[i], exact_.vy[i]);
}

long double FastEngine::pairTime(Index a, Index b) {
  bringUpToDate(a);
  bringUpToDate(b);
  return pairTimeOf(exact_.x[a], exact_.y[a], exact_.vx[a], exact_.vy[a], exact_.radius[a],
                    exact_.x[b], exact_.y[b], exact_.vx[b], exact_.vy[b], exact_.radius[b]);
}

// Neighbour lists. In free flight the cross product C and V of a pair do not
// change (the relative position moves along the relative velocity), and B
// grows by V times the elapsed time. A pair the screen certifies "no event"
// therefore stays so until one of the two changes its velocity, as long as
// no time step is negative and the rounded positions stay close to their
// straight lines: each step rounds a position by at most ue (|x| + |v dt|),
// so over the n steps since a list's build inside the container (|x| <=
// kCapPosition, checked at every step) a position leaves its line by less
// than kDeviation as long as ue (n kCapPosition + distance W T since the
// build) stays below kDeviation / 2 (the / 2 also covers the rounding of the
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
  bounds.speed = magnitudes_.speedMax;
  bounds.steps = driftSteps();
  bounds.windowTime = window_.time;
  bounds.radiusMax = magnitudes_.radiusMax;
  bounds.deviation = 0;
  return bounds;
}

bool FastEngine::screenPairsWith(Index i, bool forNeighbourList, Index second) {
  screen::ScreenBounds bounds = presentBounds();
  if (forNeighbourList) {
    bounds.span = std::max(bounds.position, kCapPosition);
    bounds.deviation = kDeviation;
  }
  const std::optional<screen::PairMargins> margins = screen::pairMargins(bounds);
  if (!margins) return false;
  scratch_.candidates.clear();
  scratch_.secondCandidates.clear();
  const std::optional<screen::FloatMargins> floatMargins = screen::floatMargins(bounds, *margins);
  const screen::FloatCopies floats{copy_.xFloat.particlesData(), copy_.yFloat.particlesData(),
                                   copy_.vxFloat.particlesData(), copy_.vyFloat.particlesData(),
                                   static_cast<float>(copy_.clock)};
  const auto n = static_cast<std::size_t>(particleCount);
  if (second == 0) {
    screen::screenPairs(width_, n, copies(), copyNow(i), *margins, 1, scratch_.candidates,
                        floatMargins ? &floats : nullptr, floatMargins ? &*floatMargins : nullptr);
  } else {
    screen::screenPairsTwo(width_, n, copies(), copyNow(i), copyNow(second), *margins, 1,
                           scratch_.candidates, scratch_.secondCandidates,
                           floatMargins ? &floats : nullptr,
                           floatMargins ? &*floatMargins : nullptr);
    screenedPairs_ += particleCount - static_cast<std::int64_t>(scratch_.secondCandidates.size());
  }
  screenedPairs_ += particleCount - static_cast<std::int64_t>(scratch_.candidates.size());
  return true;
}

// A list certifies the pairs (i, j) left out of it as of the later of the
// two particles' rebuilds, which is at or after i's own; it holds while no
// time step since then was negative and the deviation since i's rebuild
// stays below kDeviation. The distance since then is the difference of two
// rounded running sums, each within u steps of the sum so far of the exact
// one: the last term covers both.
bool FastEngine::neighbourListUsable(Index i) const {
  if (!neighbours_.on || neighbours_.builtAt[i] < neighbours_.lastNegativeStep) return false;
  const double steps = static_cast<double>(window_.step);
  const double distance = magnitudes_.distance - neighbours_.builtDistance[i] +
                          2 * kU * (steps + 1) * magnitudes_.distance;
  // Every position of the run so far was within these bounds of the centre.
  return std::max(magnitudes_.positionMaxEver, positionBound()) <= kCapPosition &&
         kUe * ((steps - static_cast<double>(neighbours_.builtAt[i])) * kCapPosition + distance) <
             kDeviation / 2;
}

void FastEngine::rebuildNeighbours(Index j) {
  bringUpToDate(j);
  if (!screenPairsWith(j, true)) {
    neighbours_.on = false;
    return;
  }
  updateNeighbours(j, scratch_.candidates);
}

// Screening both in one pass gives each the candidates it would get alone:
// updating a's lists changes none of the copies b's screen reads.
void FastEngine::rebuildNeighbours(Index a, Index b) {
  bringUpToDate(a);
  bringUpToDate(b);
  if (!screenPairsWith(a, true, b)) {
    neighbours_.on = false;
    return;
  }
  updateNeighbours(a, scratch_.candidates);
  updateNeighbours(b, scratch_.secondCandidates);
}

void FastEngine::updateNeighbours(Index j, const std::vector<Index>& candidates) {
  std::vector<Index>& own = neighbours_.lists[j];
  // The lists of the old partners and of the candidates lie anywhere in
  // memory: all are loaded at once rather than one after the other.
  for (const Index i : own) __builtin_prefetch(neighbours_.lists[i].data());
  for (const Index i : candidates) __builtin_prefetch(neighbours_.lists[i].data());
  // j's velocity changed: the pairs of j in its partners' lists were
  // screened with the old one, and the screen of the new one lists them
  // again where it cannot rule them out. Left there, they would be computed
  // in every prediction of those partners until their own next rebuild.
  for (const Index i : own) {
    std::vector<Index>& other = neighbours_.lists[i];
    const auto at = std::find(other.begin(), other.end(), j);
    if (at == other.end()) continue;
    *at = other.back();
    other.pop_back();
  }
  own.clear();
  neighbours_.builtAt[j] = window_.step;
  neighbours_.builtDistance[j] = magnitudes_.distance;
  const auto giveUp = [this](Index i) {
    neighbours_.lists[i].clear();
    neighbours_.builtAt[i] = kStale;
  };
  if (candidates.size() > kLongestList) giveUp(j);
  for (const Index i : candidates) {
    if (i == j) continue;
    if (neighbours_.builtAt[j] != kStale) own.push_back(i);
    if (neighbours_.builtAt[i] == kStale) continue;
    std::vector<Index>& other = neighbours_.lists[i];
    if (std::find(other.begin(), other.end(), j) != other.end()) continue;
    if (other.size() == kLongestList) {
      giveUp(i);
    } else {
      other.push_back(j);
    }
  }
}

void FastEngine::rebuildAllNeighbours() {
  neighbours_.on = true;
  for (Index j = 1; j <= particleCount && neighbours_.on; ++j) rebuildNeighbours(j);
}

// The candidates of i's prediction: its neighbour list where usable, else
// the pairs its screen cannot rule out, else every particle. A pair ruled
// out yields noEvent, which cannot beat a best of at most noEvent; a wall
// time beyond it (or NaN) is left to the full scan.
const std::vector<FastEngine::Index>& FastEngine::predictionCandidates(Index i, long double tw) {
  if (tw <= noEvent && neighbourListUsable(i)) return neighbours_.lists[i];
  if (!(tw <= noEvent && screenPairsWith(i, false))) {
    scratch_.candidates.clear();
    for (Index j = 1; j <= particleCount; ++j) scratch_.candidates.push_back(j);
  }
  return scratch_.candidates;
}

namespace {
// The order of a min-heap of (bound, index) pairs.
constexpr auto laterCandidate = [](const std::pair<double, std::int32_t>& a,
                                   const std::pair<double, std::int32_t>& b) { return b < a; };
}  // namespace

// The candidates in the order of a lower bound on their times: once the
// bound exceeds the best time so far, no later candidate can beat it or
// tie with it, and none of them needs its exact state. Usually the first
// candidate or two decide: the candidates are put in order only as far as
// they are used, a short list by picking the smallest each time (returns
// true), a longer one from a heap (the same order as a sort: no two
// candidates are equal).
bool FastEngine::orderCandidates(Index i, const std::vector<Index>& candidates,
                                 const std::optional<screen::TimeBoundSlack>& slack) {
  scratch_.partners.clear();
  for (const Index j : candidates)
    if (j != i && exact_.active[j]) scratch_.partners.push_back(j);
  scratch_.bounds.assign(scratch_.partners.size(), 0.0);
  if (slack)
    screen::pairTimeLowerBounds(width_, *slack, copyNow(i), copies(), scratch_.partners.data(),
                                scratch_.partners.size(), 1, scratch_.bounds.data());
  scratch_.ordered.clear();
  for (std::size_t k = 0; k < scratch_.partners.size(); ++k)
    scratch_.ordered.push_back({scratch_.bounds[k], scratch_.partners[k]});
  const bool pick = slack && scratch_.ordered.size() <= kPickedCandidates;
  if (!pick) std::make_heap(scratch_.ordered.begin(), scratch_.ordered.end(), laterCandidate);
  // Usually the first few are computed (the smallest of a heap lie near its
  // top).
  for (std::size_t k = 0; k < std::min<std::size_t>(scratch_.ordered.size(), kPrefetched); ++k)
    prefetchState(scratch_.ordered[k].second);
  return pick;
}

// The candidates may come in any order: the lowest index wins among equal
// times, and the wall (index 0) wins over a pair at the same time, as in an
// ascending scan with strict comparisons.
void FastEngine::predictEvent(Index i) {
  const long double tw = wallTime(i);
  setPartner(i, 0);
  setEventTime(i, tw);
  long double best = tw;
  Index bestIndex = 0;
  const std::vector<Index>& candidates = predictionCandidates(i, tw);
  const std::optional<screen::TimeBoundSlack> slack = screen::timeBoundSlack(presentBounds());
  const bool pick = orderCandidates(i, candidates, slack);
  // The next candidate goes to the back of the candidates left.
  for (auto left = scratch_.ordered.end(); left != scratch_.ordered.begin(); --left) {
    if (pick) {
      std::iter_swap(left - 1, std::min_element(scratch_.ordered.begin(), left));
    } else {
      std::pop_heap(scratch_.ordered.begin(), left, laterCandidate);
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
    if (best < exact_.eventTime[k]) {
      setPartner(k, i);
      setEventTime(k, best);
    }
  }
}

void FastEngine::repredictPair(Index a, Index b) {
  exact_.active[b] = 0;
  predictEvent(a);
  exact_.active[b] = 1;
  exact_.active[a] = 0;
  predictEvent(b);
  exact_.active[a] = 1;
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
  const double margin = 2 * screen::eventTimeDrift(bound, driftSteps(), window_.time) +
                        4 * kU * (bound + window_.boundaryTime);
  scratch_.candidates.clear();
  const std::size_t blocks = copy_.blockFloor.size();
  const double* times = copy_.eventTime.particlesData();
  const auto blockSize = [](std::size_t b) {
    return std::min(kBlock, static_cast<std::size_t>(particleCount) - b * kBlock);
  };
  // The smallest value: only a block whose floor is below the smallest
  // found so far can hold a smaller one; a block searched gets its minimum
  // as its floor. Then the candidates, from every block whose floor is
  // within the margin.
  const auto searchBlock = [&](std::size_t b) {
    return copy_.blockFloor[b] = screen::smallestOf(blockSize(b), times + b * kBlock);
  };
  const std::size_t lowest =
      static_cast<std::size_t>(std::min_element(copy_.blockFloor.begin(), copy_.blockFloor.end()) -
                               copy_.blockFloor.begin());
  double smallest = searchBlock(lowest);
  for (std::size_t b = 0; b < blocks; ++b)
    if (copy_.blockFloor[b] < smallest) smallest = std::min(smallest, searchBlock(b));
  const double limit = smallest + margin;
  if (smallest < kFar && limit < kFar) {
    for (std::size_t b = 0; b < blocks; ++b)
      if (copy_.blockFloor[b] <= limit)
        screen::collectAtMost(blockSize(b), times + b * kBlock, limit,
                              static_cast<Index>(b * kBlock) + 1, scratch_.candidates);
  } else {
    scratch_.candidates.clear();
    for (Index j = 1; j <= particleCount; ++j) scratch_.candidates.push_back(j);
  }
  long double best = noEvent;
  Index e = 0;
  // The winner's partner is brought up to date next, for the collision.
  for (const Index j : scratch_.candidates) {
    prefetchState(j);
    if (exact_.partner[j] != 0) prefetchState(exact_.partner[j]);
  }
  // The lowest index wins among equal times (the candidates ascend; the
  // rule keeps it so whatever their order).
  for (const Index j : scratch_.candidates) {
    bringUpToDate(j);
    if (exact_.eventTime[j] < best || (exact_.eventTime[j] == best && j < e)) {
      best = exact_.eventTime[j];
      e = j;
    }
  }
  return e;
}

// The bounds for the steps since window_.start: those of the previous epoch
// and those of the current one. In the current epoch a copy now is within
// P = (largest |epoch value| + W |clock|) (1 + 4u) of 0 (a position; an
// event time alike with W = 1), and |clock| within the sum of |dt| since the
// epoch times kWindowSumSlack. An exact value is within the drift of its
// copy, d + 4u (n + 2) X with d the drift's term in T; so X = (P + d)
// (1 + 8u (n + 3)) bounds it: X (1 - 4u (n + 2)) >= P + d, with room for
// the roundings of this evaluation.
double FastEngine::windowBound(double epochMax, double rate, double previous) const {
  const double n = driftSteps();
  const double P = (epochMax + rate * window_.boundaryTime * kWindowSumSlack) * (1 + 4 * kU);
  const double current = (P + 4 * kU * rate * window_.time * (n + 3)) * (1 + 8 * kU * (n + 3));
  return std::max(previous, current);
}

double FastEngine::positionBound() const {
  return windowBound(magnitudes_.epochPositionMax, magnitudes_.speedMax,
                     magnitudes_.previousPositionBound);
}

double FastEngine::eventTimeBound() const {
  return windowBound(magnitudes_.epochEventTimeMax, 1, magnitudes_.previousEventTimeBound);
}

tEventEntry FastEngine::eventStep() {
  if (fallback_) return fallback_->eventStep();
  replay_->loadAhead();
  const Index e = earliestParticle();
  if (e == 0) noEventPredicted();
  const long double dt = exact_.eventTime[e];
  const Index partner = exact_.partner[e];
  const tEventEntry entry(dt, partner != 0 ? collisionKind : reflectionKind);
  advanceAll(dt);
  if (partner == 0) {
    reflectAtWall(e);
  } else {
    collidePair(e, partner);
  }
#ifdef INVARIANT_CHECKS
  // Every run of such a build checks itself now and then, the neighbour lists
  // of a different few particles each time.
  if (window_.step % kSelfCheckEvery == 0)
    checkInvariants(
        static_cast<Index>(window_.step / kSelfCheckEvery * kSelfCheckSample % particleCount) + 1,
        kSelfCheckSample);
#endif
  return entry;
}

void FastEngine::reflectAtWall(Index i) {
  bringUpToDate(i);
  const Velocity v = reflectedVelocity(exact_.x[i], exact_.y[i], exact_.vx[i], exact_.vy[i]);
  setVelocity(i, v.vx, v.vy);
  if (neighbours_.on) rebuildNeighbours(i);
  predictEvent(i);
  // Each partner is read at its particle's turn: a prediction made in this
  // loop can claim a later particle, which then no longer names i.
  for (Index j = nextNaming(0, i, i); j != 0; j = nextNaming(j, i, i)) predictEvent(j);
}

void FastEngine::collidePair(Index a, Index b) {
  // The particles naming a or b are predicted below, each brought up to date.
  for (const Index k : {a, b})
    for (const Index j : exact_.namedBy[k]) prefetchState(j);
  bringUpToDate(a);
  bringUpToDate(b);
  const PairVelocities v =
      collisionResponse(exact_.x[a], exact_.y[a], exact_.vx[a], exact_.vy[a], exact_.mass[a],
                        exact_.x[b], exact_.y[b], exact_.vx[b], exact_.vy[b], exact_.mass[b]);
  setVelocity(a, v.a.vx, v.a.vy);
  setVelocity(b, v.b.vx, v.b.vy);
  if (neighbours_.on) rebuildNeighbours(a, b);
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

void FastEngine::checkInvariants(Index firstListed, Index listSample) const {
  if (fallback_) return;
  // 1. Partners and reverse lists.
  for (Index j = 1; j <= particleCount; ++j) {
    const Index k = exact_.partner[j];
    if (k < 0 || k > particleCount || k == j) broken("partner out of range", j);
    if (k != 0 && std::count(exact_.namedBy[k].begin(), exact_.namedBy[k].end(), j) != 1)
      broken("partner missing from its reverse list", j);
    for (const Index m : exact_.namedBy[j])
      if (exact_.partner[m] != j) broken("reverse list names a particle that does not name it", j);
  }
  // 2. Sync steps.
  if (static_cast<std::int64_t>(window_.steps.size()) != window_.step - window_.start ||
      window_.steps.size() > static_cast<std::size_t>(2 * kWindowLongest) ||
      window_.steps.capacity() < static_cast<std::size_t>(2 * kWindowLongest))
    broken("window length", 0);
  for (std::size_t s = 0; s < window_.steps.size(); ++s)
    if (!window_.steps[s].splits &&
        window_.start + static_cast<std::int64_t>(s) + 1 > window_.lastUnsplit)
      broken("a step that does not split after the last one recorded", 0);
  const std::int64_t known = replay_->result(boundary_.previousJob).step;
  if (known < window_.start || known > window_.step) broken("latest boundary", 0);
  for (Index j = 1; j <= particleCount; ++j)
    if (exact_.syncStep[j] > window_.step) broken("sync step", j);
  // 3. Copies within their drift bound, positions within the bound.
  const double steps = driftSteps();
  const double X = positionBound();
  const double positionDrift = screen::positionDrift(X, magnitudes_.speedMax, steps, window_.time);
  const double timeDrift = screen::eventTimeDrift(eventTimeBound(), steps, window_.time);
  std::vector<tParticle> now(static_cast<std::size_t>(particleCount) + 1);
  for (Index j = 1; j <= particleCount; ++j) {
    const tParticle& q = now[static_cast<std::size_t>(j)] = replayed(j);
    const screen::ScreenedParticle copy = copyNow(j);
    if (std::fabs(static_cast<long double>(copy.x) - q.position[0]) > positionDrift ||
        std::fabs(static_cast<long double>(copy.y) - q.position[1]) > positionDrift)
      broken("position copy beyond its drift bound", j);
    if (std::fabs(copy_.x[j]) > magnitudes_.epochPositionMax ||
        std::fabs(copy_.y[j]) > magnitudes_.epochPositionMax)
      broken("epoch position beyond the largest of the epoch", j);
    if (std::fabs(copy.x) > X || std::fabs(copy.y) > X || std::fabs(q.position[0]) > X ||
        std::fabs(q.position[1]) > X)
      broken("position beyond the window bound", j);
    const long double timeCopy =
        static_cast<long double>(copy_.eventTime[j]) - static_cast<long double>(copy_.clock);
    if (q.eventTime < static_cast<long double>(kFar) &&
        std::fabs(timeCopy - q.eventTime) > timeDrift)
      broken("event time copy beyond its drift bound", j);
  }
  // 4. Neighbour lists against the exact computation.
  for (Index n = 0; n < listSample; ++n) {
    const Index i = (firstListed - 1 + n) % particleCount + 1;
    if (!neighbourListUsable(i)) continue;
    const tParticle& a = now[static_cast<std::size_t>(i)];
    for (Index j = 1; j <= particleCount; ++j) {
      if (j == i) continue;
      const tParticle& b = now[static_cast<std::size_t>(j)];
      const long double t =
          pairTimeOf(b.position[0], b.position[1], b.velocity[0], b.velocity[1], b.radius,
                     a.position[0], a.position[1], a.velocity[0], a.velocity[1], a.radius);
      if (t != noEvent && std::find(neighbours_.lists[i].begin(), neighbours_.lists[i].end(), j) ==
                              neighbours_.lists[i].end())
        broken("neighbour list misses partner " + std::to_string(j), i);
    }
  }
}
#endif

}  // namespace gasrun
