// The fast engine: the same gas, the same arithmetic, the same results to the
// last bit as the reference engine, without its two costs.
//
// Lazy advance. Every particle moves at every event, but its extended-
// precision state is brought forward only when it is needed: the time steps
// since its last update are replayed one by one (x := dt vx + x,
// y := dt vy + y, eventTime := eventTime - dt, in order), which gives exactly
// the values the step-by-step advance gives. Double-precision copies of
// positions and event times serve only to decide which exact values are
// needed; they are kept at an epoch and extrapolated by a clock, so that an
// event costs no pass over the gas. At window boundaries some 32 events
// apart a second thread (boundary_replay.h) brings every particle up to the
// boundary while the events go on; a particle needed later starts from
// there, and the copies of the others are taken afresh from their exact
// values there.
//
// Screened pair scans. A prediction scans all particles for the earliest
// pair event. A vectorised double-precision screen (pair_screen.h), with a
// proven error margin, picks out every pair that might not yield "no event"
// (after a float pre-screen that lets through at least the same pairs);
// only those pairs are computed, exactly as the reference does. Every other
// pair yields "no event" in the reference and cannot change the prediction.
// Since that verdict holds until one of the two particles changes its
// velocity, each particle keeps the list of pairs that passed, and only a
// velocity change costs a full screen. A prediction takes its candidates in
// the order of a proven lower bound on their times and stops computing once
// the bound exceeds the best time found, so that most candidates are never
// brought up to date for it. The bound follows the exact formula within the
// screen's margins, so that usually only the winner is computed exactly.
//
// The earliest event. The event-time copies at the epoch (the copy now is
// the same less the clock, so they order like the copies now) are searched
// block by block from the block with the lowest floor (a value at or below
// all its copies), and only particles within the copies' drift of the
// smallest are compared exactly.
//
// Words used here and in fast_engine.cpp:
// - exact state: a particle's extended-precision values, as the reference
//   engine has them; "brought up to date" when its time steps are replayed.
// - sync step: the step a particle's exact state was last brought to.
// - copies: double (and float) roundings of positions, velocities and event
//   times, for the screens; the copy now is extrapolated from the copy at
//   the epoch by the clock, the double sum of the time steps since then.
// - window, boundary, epoch: every few dozen steps a boundary is passed;
//   the second thread replays every particle to it, and the copies are
//   taken afresh there (the epoch). The window holds the time steps since
//   the boundary before the last one, from which any particle can be
//   replayed.
// - drift: how far a copy can be from its exact value (screen_margins.h).
// - pair screen: the test of a pair's copies that proves its exact pair
//   time is "no event"; the pairs it cannot rule out are candidates.
// - neighbour list: a particle's candidates kept from its last screen (a
//   Verlet-style list of possible collision partners), valid until its
//   velocity or theirs changes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "gasrun/engine/boundary_replay.h"
#include "gasrun/engine/pair_screen.h"
#include "gasrun/engine/particle.h"
#include "gasrun/engine/reference_engine.h"

namespace gasrun {

class FastEngine : public GasEngine {
 public:
  using Index = std::int32_t;

  // The boundary replay runs on a thread of its own when the machine has a
  // second core, else on the event loop's; the results are the same.
  explicit FastEngine(bool replayThread = std::thread::hardware_concurrency() > 1)
      : FastEngine(replayThread ? BoundaryReplay::Mode::ownThread : BoundaryReplay::Mode::onPost) {}
  // The pair screen's kernels are those of `width` (the results are the
  // same with every width).
  explicit FastEngine(BoundaryReplay::Mode replayMode,
                      screen::VectorWidth width = screen::machineVectorWidth())
      : replayMode_(replayMode), width_(width) {}
  // Stops the replay first: a job in flight reads the window and the
  // changed particles.
  ~FastEngine() override { replay_.reset(); }
  FastEngine(const FastEngine&) = delete;
  FastEngine& operator=(const FastEngine&) = delete;

  void setUp(long double temperature, platform::UniformGenerator& random) override;
  tEventEntry eventStep() override;
  void release() override;
  tParticle particle(Index i) const override;

  // Predicts every particle of a drawn gas (slots 1..2000, as drawInitialGas
  // gives them), in ascending order.
  void start(std::vector<tParticle> particles);
  // Takes the particles as they are, predictions included, without
  // predicting anything (for tests that build a gas by hand).
  void load(const std::vector<tParticle>& particles);

  long double wallTime(Index i);
  long double pairTime(Index a, Index b);
  void predictEvent(Index i);
  void repredictPair(Index a, Index b);
  void reflectAtWall(Index i);
  void collidePair(Index a, Index b);

  // Statistics for benchmarks: pair times computed exactly, and screened out.
  std::int64_t exactPairs() const { return exactPairs_; }
  std::int64_t screenedPairs() const { return screenedPairs_; }

#ifdef INVARIANT_CHECKS
  // Checks the invariants listed in fast_engine.cpp; throws std::logic_error
  // naming the first that fails. Changes nothing. The neighbour lists are
  // checked for `listSample` particles from `firstListed` on. Compiled in
  // by the build option WITH_INVARIANT_CHECKS (whatever NDEBUG says), which
  // also makes eventStep check them every few thousand events.
  void checkInvariants(Index firstListed = 1, Index listSample = 2000) const;
#endif

 private:
  // A column of the table, addressed by particle index (slot 0 unused).
  template <class T>
  class Column {
   public:
    Column() = default;
    Column(std::size_t n, const T& value) : values_(n, value) {}
    T& operator[](Index j) { return values_[static_cast<std::size_t>(j)]; }
    const T& operator[](Index j) const { return values_[static_cast<std::size_t>(j)]; }
    // The values of particles 1..2000, for the vectorised kernels.
    T* particlesData() { return values_.data() + 1; }
    const T* particlesData() const { return values_.data() + 1; }

   private:
    std::vector<T> values_;
  };

  void bringUpToDate(Index j);
  // Starts loading j's state at the boundaries when j will need it from
  // there (see BoundaryReplay::prefetch).
  void prefetchState(Index j) const {
    if (exact_.syncStep[j] < boundary_.step) replay_->prefetch(static_cast<std::size_t>(j));
  }
  // The exact state of j now: replayed from its own state or from the
  // latest boundary that has j's, whichever is later.
  BoundaryReplay::Exact stateNow(Index j) const;
  // At a boundary: takes the previous job's results, makes this boundary
  // the epoch of the copies, and posts the job for it.
  void passBoundary();
  // Steps for the drift bounds of the copies: those since window_.start.
  double driftSteps() const {
    return static_cast<double>(window_.step - window_.start);
  }
  void advanceAll(long double dt);
  void setEventTime(Index j, long double t);
  // The copies of j from its exact values now (after j was brought up to
  // date or changed its velocity).
  void resetCopy(Index j);
  void resetEventTimeCopy(Index j);
  // The double copies of j now.
  screen::ScreenedParticle copyNow(Index j) const {
    return {screen::copyAt(copy_.x[j], copy_.vx[j], copy_.clock),
            screen::copyAt(copy_.y[j], copy_.vy[j], copy_.clock), copy_.vx[j], copy_.vy[j]};
  }
  // The double copies of all particles, for the vectorised kernels.
  screen::Copies copies() const {
    return {copy_.x.particlesData(), copy_.y.particlesData(), copy_.vx.particlesData(),
            copy_.vy.particlesData(), copy_.clock};
  }
  // Keeps the block floor of j at or below its event-time copy after a write.
  void lowerFloor(Index j);
  void resetFloors();
  void setPartner(Index j, Index k);
  // The lowest particle after `after` whose partner is a or b, or 0.
  Index nextNaming(Index after, Index a, Index b) const;
  void setVelocity(Index j, long double vx, long double vy);
  Index earliestParticle();
  // Bounds on every |position component| and every |event time| below
  // kFar, exact, copy now or at the epoch, at every step since window_.start.
  double positionBound() const;
  double eventTimeBound() const;
  // Either, from the current epoch's largest |value|, the rate at which
  // values move (the largest speed; 1 for event times) and the previous
  // epoch's bound.
  double windowBound(double epochMax, double rate, double previous) const;

  // The exact state of particle i now, without bringing it up to date.
  tParticle replayed(Index i) const;

  // Fills scratch_.candidates with every j whose pair time with i the screen cannot
  // rule out; false when the screen cannot be used (magnitudes outside its
  // proven range), and every pair must be computed.
  // With a second particle, its candidates go to scratch_.secondCandidates (both
  // screened in one pass).
  bool screenPairsWith(Index i, bool forNeighbourList, Index second = 0);
  // A prediction's steps: its candidates, and their order (predictEvent).
  const std::vector<Index>& predictionCandidates(Index i, long double tw);
  bool orderCandidates(Index i, const std::vector<Index>& candidates,
                       const std::optional<screen::TimeBoundSlack>& slack);
  // The bounds of the screen for a verdict about the present.
  screen::ScreenBounds presentBounds() const;

  // The neighbour lists: for each particle the partners its pair screen could
  // not rule out when its velocity, or theirs, last changed.
  bool neighbourListUsable(Index i) const;
  void rebuildNeighbours(Index j);
  // rebuildNeighbours(a), then rebuildNeighbours(b).
  void rebuildNeighbours(Index a, Index b);
  // j's list from its screen's candidates, and j in theirs.
  void updateNeighbours(Index j, const std::vector<Index>& candidates);
  void rebuildAllNeighbours();

  // The particles of an event-time block (EpochCopies::blockFloor).
  static constexpr std::size_t kBlock = 64;
  // A neighbour list given up (NeighbourLists::builtAt).
  static constexpr std::int64_t kStale = -1;

  // The exact state of each particle, current as of syncStep[j].
  struct ExactState {
    explicit ExactState(std::size_t n = 0)
        : x(n, 0.0L),
          y(n, 0.0L),
          vx(n, 0.0L),
          vy(n, 0.0L),
          eventTime(n, 0.0L),
          radius(n, 0.0L),
          mass(n, 0.0L),
          partner(n, 0),
          namedBy(n, {}),
          active(n, 1),
          syncStep(n, 0) {}
    Column<long double> x, y, vx, vy, eventTime, radius, mass;
    Column<Index> partner;
    Column<std::vector<Index>> namedBy;  // namedBy[k]: the particles whose partner is k
    Column<unsigned char> active;
    Column<std::int64_t> syncStep;
  };

  // The double copies at the epoch (boundary_.step): positions (the copy
  // now is screen::copyAt of them and the clock) and event times (the copy
  // now is the value less the clock); velocities; and their roundings to
  // float.
  struct EpochCopies {
    explicit EpochCopies(std::size_t n = 0)
        : x(n, 0.0),
          y(n, 0.0),
          vx(n, 0.0),
          vy(n, 0.0),
          eventTime(n, 0.0),
          xFloat(n, 0.0f),
          yFloat(n, 0.0f),
          vxFloat(n, 0.0f),
          vyFloat(n, 0.0f),
          blockFloor((n + kBlock - 2) / kBlock, 0.0) {}
    Column<double> x, y, vx, vy, eventTime;
    Column<float> xFloat, yFloat, vxFloat, vyFloat;
    double clock = 0;  // the double sum of the time steps since the epoch
    // For each block of kBlock particles, a value at or below every
    // event-time copy in it (the copies' minimum when last searched).
    std::vector<double> blockFloor;
  };
  // Rounds the epoch positions of j to float after they change.
  void roundPosition(Index j) {
    copy_.xFloat[j] = static_cast<float>(copy_.x[j]);
    copy_.yFloat[j] = static_cast<float>(copy_.y[j]);
  }

  // The steps since the window's start: the boundary before the last one,
  // from which the copies' drift is counted and from which every particle
  // can be replayed (its exact state there is complete).
  struct Window {
    std::int64_t step = 0;        // the steps so far
    std::int64_t start = 0;       // the step the window starts at
    std::vector<TimeStep> steps;  // steps[s - start - 1]: the time step of step s
    // The last step whose time step does not split (0: none): a replay from
    // step s reads the split steps when this is at most s.
    std::int64_t lastUnsplit = 0;
    double time = 0;          // sum of |dt| since the start
    double boundaryTime = 0;  // sum of |dt| since the last boundary
  };

  // The magnitudes the copies' margins are taken from.
  struct Magnitudes {
    double speedMax = 0;   // largest |velocity component| so far
    double radiusMax = 0;  // largest radius
    // The bounds at the end of the previous epoch (they cover the window's
    // start to the last boundary), and the largest |epoch value| of the
    // current one: positions, and event times below kFar.
    double previousPositionBound = 0, previousEventTimeBound = 0;
    double epochPositionMax = 0, epochEventTimeMax = 0;
    double distance = 0;         // sum over steps of |dt| times the largest speed
    double positionMaxEver = 0;  // the position bounds of all epochs before the current one
  };

  // The boundaries: the last job posted (at step) and the one before.
  struct Boundaries {
    explicit Boundaries(std::size_t particles = 0) : touched((particles + 63) / 64, 0) {}
    std::int64_t step = 0;
    std::int64_t pendingJob = 0;
    std::int64_t previousJob = 0;  // the job before it, complete
    std::vector<BoundaryReplay::Changed> changed;
    // Bit j - 1: particle j brought up to date since step.
    std::vector<std::uint64_t> touched;
  };

  // The neighbour lists: for each particle the partners its pair screen
  // could not rule out when its velocity, or theirs, last changed.
  struct NeighbourLists {
    explicit NeighbourLists(std::size_t n = 0)
        : lists(n, {}), builtAt(n, kStale), builtDistance(n, 0.0) {}
    Column<std::vector<Index>> lists;
    Column<std::int64_t> builtAt;       // step of each list's rebuild, kStale when given up
    Column<double> builtDistance;       // Magnitudes::distance at each list's rebuild
    std::int64_t lastNegativeStep = 0;  // the last step with a negative time step
    bool on = false;
  };

  // A prediction's working lists, kept between calls for their memory.
  struct Scratch {
    std::vector<Index> candidates, secondCandidates;
    std::vector<Index> partners;                    // a prediction's candidates
    std::vector<double> bounds;                     // their time bounds
    std::vector<std::pair<double, Index>> ordered;  // both, to be put in order
  };

  ExactState exact_;
  EpochCopies copy_;
  Window window_;
  Magnitudes magnitudes_;
  BoundaryReplay::Mode replayMode_;
  screen::VectorWidth width_;
  std::unique_ptr<BoundaryReplay> replay_;
  Boundaries boundary_;
  NeighbourLists neighbours_;
  Scratch scratch_;

  // A gas whose speeds leave the range the double copies are proven for is
  // simulated by the reference engine itself.
  std::unique_ptr<ReferenceEngine> fallback_;

  std::int64_t exactPairs_ = 0;
  std::int64_t screenedPairs_ = 0;
};

}  // namespace gasrun
