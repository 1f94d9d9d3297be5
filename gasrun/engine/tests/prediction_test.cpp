// Predictions, tie-breaks and collision responses on small hand-made
// configurations, on both engines. The particles a case does not use are
// parked at rest in a corner of the container, well away from every path,
// where they never take part in an event.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "gasrun/engine/fast_engine.h"
#include "gasrun/engine/gas_constants.h"
#include "gasrun/engine/reference_engine.h"
#include "platform/user_error.h"

namespace gasrun {
namespace {

constexpr long double kTolerance = 1e-15L;

class PredictionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gas.allocateParticles();
    r = diskRadius();
    for (std::int32_t i = 1; i <= particleCount; ++i) {
      tParticle& q = gas.particles[static_cast<std::size_t>(i)];
      q.position = {-0.6L + 0.01L * ((i - 1) % 50), -0.7L + 0.01L * ((i - 1) / 50)};
      q.velocity = {0.0L, 0.0L};
      q.radius = r;
      q.mass = argonMass();
      q.partner = 0;
      q.eventTime = noEvent;
      q.active = true;
    }
  }

  tParticle& at(std::int32_t i) { return gas.particles[static_cast<std::size_t>(i)]; }
  void place(std::int32_t i, long double x, long double y, long double vx, long double vy) {
    at(i).position = {x, y};
    at(i).velocity = {vx, vy};
  }

  ReferenceEngine gas;
  long double r = 0;
};

TEST_F(PredictionTest, WallTimes) {
  struct Case {
    long double x, y, vx, vy, expected;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 4, 0, 0.25L, "from the origin: 1/v"},
      {1, 0, -2, 0, 1.0L, "on the wall: the chord time -2B/C"},
      {1 - 0.5e-9L, 0, -2, 0, 1 - 0.5e-9L, "within the tolerance: still the chord"},
      {1 - 2e-9L, 0, -2, 0, 1 - 1e-9L, "outside the tolerance: the larger root"},
      {0, 1, 0.3L, -2, 4.0L / 4.09L, "chord after a reflection at (0, 1)"},
  };
  for (const auto& c : cases) {
    place(1, c.x, c.y, c.vx, c.vy);
    EXPECT_NEAR(static_cast<double>(gas.wallTime(1)), static_cast<double>(c.expected), 1e-15)
        << c.why;
  }
  // Exactly: on the wall at (1, 0) moving (-2, 0), B = -2 and C = 4.
  place(1, 1, 0, -2, 0);
  EXPECT_EQ(gas.wallTime(1), 1.0L);
}

TEST_F(PredictionTest, PairTimes) {
  place(1, 0, 0, 1, 0);
  place(2, 1, 0, -1, 0);
  EXPECT_NEAR(static_cast<double>(gas.pairTime(1, 2)), static_cast<double>((1 - 2 * r) / 2), 1e-15);

  struct Case {
    long double x1, y1, vx1, vy1, x2, y2, vx2, vy2;
    const char* why;
  };
  const Case misses[] = {
      {0, 0, -1, 0, 0.5L, 0, 1, 0, "moving apart"},
      {0, 0, 1, 2, 0.5L, 0, 1, 2, "side by side with equal velocities"},
      {0, 0, 1, 0, 0.5L, 2 * r, -1, 0, "passing exactly at the sum of the radii (grazing)"},
      {0, 0, 1, 0, 0.5L, 3 * r, -1, 0, "passing further apart"},
  };
  for (const auto& c : misses) {
    place(1, c.x1, c.y1, c.vx1, c.vy1);
    place(2, c.x2, c.y2, c.vx2, c.vy2);
    EXPECT_EQ(gas.pairTime(1, 2), noEvent) << c.why;
    EXPECT_EQ(gas.pairTime(2, 1), noEvent) << c.why;
  }
  // Overlapping disks that approach get a negative time.
  place(1, 0, 0, 1, 0);
  place(2, r, 0, -1, 0);
  EXPECT_LT(gas.pairTime(1, 2), 0.0L);
}

TEST_F(PredictionTest, PairTimeIsSymmetricToTheLastBit) {
  std::uint64_t x = 88172645463325252ULL;
  const auto draw = [&x] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return static_cast<long double>(x % 2000001) / 1e6L - 1.0L;
  };
  int events = 0;
  for (int n = 0; n < 20000; ++n) {
    place(1, draw() * 0.01L, draw() * 0.01L, draw() * 500, draw() * 500);
    place(2, draw() * 0.01L, draw() * 0.01L, draw() * 500, draw() * 500);
    const long double ab = gas.pairTime(1, 2), ba = gas.pairTime(2, 1);
    ASSERT_EQ(ab, ba);
    events += ab != noEvent;
  }
  EXPECT_GT(events, 100);  // the sample includes many real collisions
}

// The operations of one engine on a gas built by hand: `at` edits a copy of
// the table, `load` hands it to the engine, `pull` reads the engine's state
// back into the copy.
std::vector<tParticle> parkedGas() {
  std::vector<tParticle> table(static_cast<std::size_t>(particleCount) + 1);
  for (std::int32_t i = 1; i <= particleCount; ++i) {
    tParticle& q = table[static_cast<std::size_t>(i)];
    q.position = {-0.6L + 0.01L * ((i - 1) % 50), -0.7L + 0.01L * ((i - 1) / 50)};
    q.velocity = {0.0L, 0.0L};
    q.radius = diskRadius();
    q.mass = argonMass();
    q.partner = 0;
    q.eventTime = noEvent;
    q.active = true;
  }
  return table;
}

void loadGas(ReferenceEngine& engine, const std::vector<tParticle>& table) {
  engine.particles = table;
}
void loadGas(FastEngine& engine, const std::vector<tParticle>& table) {
  engine.load(table);
}

#ifdef INVARIANT_CHECKS
// The invariant checks pass a consistent table and name the fault of a
// broken one: a particle given as its own partner.
TEST(FastEngineInvariants, FindAParticleThatIsItsOwnPartner) {
  std::vector<tParticle> table = parkedGas();
  FastEngine engine;
  engine.load(table);
  EXPECT_NO_THROW(engine.checkInvariants());
  table[7].partner = 7;
  engine.load(table);
  try {
    engine.checkInvariants();
    ADD_FAILURE() << "no invariant found broken";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "fast engine invariant: partner out of range (particle 7)");
  }
}
#endif

template <class Engine>
class EngineOnHandMadeGas : public ::testing::Test {
 protected:
  void SetUp() override { table = parkedGas(); }
  tParticle& at(std::int32_t i) { return table[static_cast<std::size_t>(i)]; }
  void place(std::int32_t i, long double x, long double y, long double vx, long double vy) {
    at(i).position = {x, y};
    at(i).velocity = {vx, vy};
  }
  void load() { loadGas(gas, table); }
  void pull() {
    for (std::int32_t i = 1; i <= particleCount; ++i) at(i) = gas.particle(i);
  }
  // One engine operation on the table as it stands.
  template <class Operation>
  void run(Operation operation) {
    load();
    operation(gas);
    pull();
  }

  Engine gas;
  std::vector<tParticle> table;
  long double r = diskRadius();
};

using Engines = ::testing::Types<ReferenceEngine, FastEngine>;
TYPED_TEST_SUITE(EngineOnHandMadeGas, Engines);

// Disks of radius 1/8 make every quantity of these cases exact.
TYPED_TEST(EngineOnHandMadeGas, TieBreaksOfPredictEvent) {
  auto& t = *this;
  t.at(1).radius = t.at(2).radius = t.at(3).radius = t.at(5).radius = 0.125L;
  // Particle 1 reaches the wall after exactly 1; particle 2, at rest at
  // 1.25, is touched after exactly 1 too: the wall wins.
  t.place(1, 0, 0, 1, 0);
  t.place(2, 1.25L, 0, 0, 0);
  t.load();
  ASSERT_EQ(t.gas.pairTime(2, 1), 1.0L);
  ASSERT_EQ(t.gas.wallTime(1), 1.0L);
  t.run([](auto& gas) { gas.predictEvent(1); });
  EXPECT_EQ(t.at(1).partner, 0);
  EXPECT_EQ(t.at(1).eventTime, 1.0L);

  // Two partners at the same time, mirror images across the path: the lower
  // index wins.
  t.place(2, -0.6L, 0.6L, 0, 0);
  t.place(5, 0.5L, 0.125L, 0, 0);
  t.place(3, 0.5L, -0.125L, 0, 0);
  t.load();
  ASSERT_EQ(t.gas.pairTime(5, 1), t.gas.pairTime(3, 1));
  t.run([](auto& gas) { gas.predictEvent(1); });
  EXPECT_EQ(t.at(1).partner, 3);
  EXPECT_EQ(t.at(3).partner, 1);  // the partner's noEvent is beaten: it names 1 now
  EXPECT_EQ(t.at(3).eventTime, t.at(1).eventTime);
  EXPECT_EQ(t.at(5).partner, 0);

  // A partner already holding exactly that time keeps its own prediction.
  const long double time = t.at(1).eventTime;
  t.at(3).partner = 7;
  t.at(3).eventTime = time;
  t.run([](auto& gas) { gas.predictEvent(1); });
  EXPECT_EQ(t.at(1).partner, 3);
  EXPECT_EQ(t.at(3).partner, 7);

  // An inactive particle is never chosen; nobody is its own partner.
  t.at(3).active = false;
  t.run([](auto& gas) { gas.predictEvent(1); });
  EXPECT_EQ(t.at(1).partner, 5);
  t.at(3).active = true;
  for (std::int32_t i : {1, 3, 5}) {
    t.run([i](auto& gas) { gas.predictEvent(i); });
    EXPECT_NE(t.at(i).partner, i);
  }
}

TYPED_TEST(EngineOnHandMadeGas, RepredictPairLeavesBothActiveAndApart) {
  auto& t = *this;
  t.place(1, 0, 0, 1, 0);
  t.place(2, 2 * t.r, 0, -1, 0);  // touching and still approaching
  t.run([](auto& gas) { gas.repredictPair(1, 2); });
  EXPECT_TRUE(t.at(1).active);
  EXPECT_TRUE(t.at(2).active);
  EXPECT_NE(t.at(1).partner, 2);
  EXPECT_NE(t.at(2).partner, 1);
}

TYPED_TEST(EngineOnHandMadeGas, CollisionResponses) {
  auto& t = *this;
  struct Case {
    long double ma, mb;
    long double xb, yb;  // a sits at the origin
    long double vax, vay, vbx, vby;
    long double wax, way, wbx, wby;  // velocities afterwards
    const char* why;
  };
  const long double s = 2 * t.r / std::sqrt(2.0L);
  const Case cases[] = {
      {1, 1, 2 * t.r, 0, 1, 0, -1, 0, -1, 0, 1, 0, "head-on, equal masses: exchange"},
      {1, 1, s, s, 1, 0, 0, 0, 0.5L, -0.5L, 0.5L, 0.5L, "glancing at 45 degrees"},
      {1, 3, 2 * t.r, 0, 1, 0, 0, 0, -0.5L, 0, 0.5L, 0, "unequal masses 1 and 3"},
  };
  for (const auto& c : cases) {
    t.SetUp();
    t.at(1).mass = c.ma;
    t.at(2).mass = c.mb;
    t.place(1, 0, 0, c.vax, c.vay);
    t.place(2, c.xb, c.yb, c.vbx, c.vby);
    t.run([](auto& gas) { gas.collidePair(1, 2); });
    EXPECT_NEAR(static_cast<double>(t.at(1).velocity[0]), static_cast<double>(c.wax), 1e-15)
        << c.why;
    EXPECT_NEAR(static_cast<double>(t.at(1).velocity[1]), static_cast<double>(c.way), 1e-15)
        << c.why;
    EXPECT_NEAR(static_cast<double>(t.at(2).velocity[0]), static_cast<double>(c.wbx), 1e-15)
        << c.why;
    EXPECT_NEAR(static_cast<double>(t.at(2).velocity[1]), static_cast<double>(c.wby), 1e-15)
        << c.why;
    EXPECT_NE(t.at(1).partner, 2) << c.why;
    EXPECT_NE(t.at(2).partner, 1) << c.why;
  }
}

TYPED_TEST(EngineOnHandMadeGas, ReflectionsAndTheChordAfterThem) {
  auto& t = *this;
  struct Case {
    long double x, y, vx, vy, wx, wy;
  };
  const Case cases[] = {{1, 0, 1, 0.5L, -1, 0.5L}, {0, 1, 0.3L, 2, 0.3L, -2}};
  for (const auto& c : cases) {
    t.place(1, c.x, c.y, c.vx, c.vy);
    t.run([](auto& gas) { gas.reflectAtWall(1); });
    EXPECT_EQ(t.at(1).velocity[0], c.wx);
    EXPECT_EQ(t.at(1).velocity[1], c.wy);
    const long double B = c.x * c.wx + c.y * c.wy, C = c.wx * c.wx + c.wy * c.wy;
    EXPECT_EQ(t.at(1).partner, 0);
    EXPECT_EQ(t.at(1).eventTime, B * -2.0L / C);
  }
}

TYPED_TEST(EngineOnHandMadeGas, EventStepTakesTheLowestIndexOnTiesAndLogsIt) {
  auto& t = *this;
  // Two reflections at the same instant: particles 4 and 9 on the wall.
  t.place(9, 0, -1 + 0.25L, 0, -1);
  t.place(4, 0, 1 - 0.25L, 0, 1);
  t.run([](auto& gas) {
    gas.predictEvent(9);
    gas.predictEvent(4);
  });
  ASSERT_EQ(t.at(4).eventTime, t.at(9).eventTime);
  const long double before = t.at(4).eventTime;
  t.load();
  const tEventEntry first = t.gas.eventStep();
  t.pull();
  EXPECT_EQ(first.kind(), reflectionKind);
  EXPECT_EQ(first.timeStep(), before);
  EXPECT_EQ(t.at(4).velocity[1], -1.0L);  // 4 went first
  EXPECT_EQ(t.at(9).velocity[1], -1.0L);
  EXPECT_GT(t.at(4).eventTime, 0.0L);  // re-predicted, no longer 0
  const tEventEntry second = t.gas.eventStep();
  t.pull();
  EXPECT_EQ(second.timeStep(), 0.0L);  // the same instant
  EXPECT_EQ(t.at(9).velocity[1], 1.0L);

  // A collision of mutual partners at the same time goes to the lower index
  // first and is logged as kind 2.
  t.SetUp();
  t.place(6, -0.5L, 0.5L, 1, 0);
  t.place(3, -0.5L + 0.5L, 0.5L, -1, 0);
  t.run([](auto& gas) {
    gas.predictEvent(6);
    gas.predictEvent(3);
  });
  ASSERT_EQ(t.at(3).partner, 6);
  ASSERT_EQ(t.at(6).partner, 3);
  t.load();
  const tEventEntry collision = t.gas.eventStep();
  t.pull();
  EXPECT_EQ(collision.kind(), collisionKind);
  EXPECT_EQ(t.at(3).velocity[0], 1.0L);
  EXPECT_EQ(t.at(6).velocity[0], -1.0L);
  EXPECT_NE(t.at(3).partner, 6);
  EXPECT_NE(t.at(6).partner, 3);
}

TYPED_TEST(EngineOnHandMadeGas, NoPredictedEventEndsTheRunWithAMessage) {
  this->load();
  EXPECT_THROW(this->gas.eventStep(), platform::UserError);  // every particle parked at noEvent
}

}  // namespace
}  // namespace gasrun
