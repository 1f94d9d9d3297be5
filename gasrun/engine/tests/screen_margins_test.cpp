// The pair screen's error margins against the exact extended computation
// on pairs that graze: the relative path passes the contact distance within
// a relative 1e-6 down to 1e-19, and the pair is at or near its closest
// approach (B near 0). Every pair whose exact time is an event must pass
// the screen; far-off pairs must be ruled out, or the screen would be
// useless. And the lower bound on a pair's time against the exact time.
#include "gasrun/engine/screen_margins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gasrun/engine/event_times.h"
#include "gasrun/engine/gas_constants.h"
#include "gasrun/engine/pair_screen.h"
#include "gasrun/engine/reference_engine.h"
#include "gasrun/engine/tests/screen_pairs.h"

namespace gasrun {
namespace {

using testing::Disk;
using testing::Draws;
using testing::grazing;

struct Tally {
  int events = 0, passedMisses = 0, ruledOut = 0;
};

// Screens b[0..n) against a as the engine does and compares with
// pairTimeOf on the exact values. The copies are kept at an epoch `clock`
// seconds back: the epoch values extrapolate to the rounded exact values.
void screenGroup(const Disk& a, const std::vector<Disk>& b, long double radius, double clock,
                 Tally& tally) {
  const std::size_t n = b.size();
  std::vector<double> xe(n), ye(n), vxd(n), vyd(n);
  double X = std::max(std::fabs(static_cast<double>(a.x)), std::fabs(static_cast<double>(a.y)));
  double W = std::max(std::fabs(static_cast<double>(a.vx)), std::fabs(static_cast<double>(a.vy)));
  for (std::size_t k = 0; k < n; ++k) {
    vxd[k] = static_cast<double>(b[k].vx);
    vyd[k] = static_cast<double>(b[k].vy);
    xe[k] = static_cast<double>(b[k].x) - vxd[k] * clock;
    ye[k] = static_cast<double>(b[k].y) - vyd[k] * clock;
    X = std::max(
        {X, std::fabs(static_cast<double>(b[k].x)), std::fabs(static_cast<double>(b[k].y))});
    W = std::max({W, std::fabs(vxd[k]), std::fabs(vyd[k])});
  }
  screen::ScreenBounds bounds{};
  bounds.position = bounds.span = X * (1 + 8 * screen::kU);
  bounds.speed = W * (1 + 4 * screen::kU);
  bounds.windowTime = std::fabs(clock);
  bounds.radiusMax = static_cast<double>(radius);
  const auto margins = screen::pairMargins(bounds);
  ASSERT_TRUE(margins.has_value());
  const screen::ScreenedParticle own{static_cast<double>(a.x), static_cast<double>(a.y),
                                     static_cast<double>(a.vx), static_cast<double>(a.vy)};
  const screen::Copies copies{xe.data(), ye.data(), vxd.data(), vyd.data(), clock};
  std::vector<std::int32_t> passed;
  screen::screenPairs(screen::machineVectorWidth(), n, copies, own, *margins, 0, passed);
  // The float pre-screen changes nothing: the same pairs pass.
  const auto floatMargins = screen::floatMargins(bounds, *margins);
  ASSERT_TRUE(floatMargins.has_value());
  std::vector<float> xf(n), yf(n), vxf(n), vyf(n);
  for (std::size_t k = 0; k < n; ++k) {
    xf[k] = static_cast<float>(xe[k]);
    yf[k] = static_cast<float>(ye[k]);
    vxf[k] = static_cast<float>(vxd[k]);
    vyf[k] = static_cast<float>(vyd[k]);
  }
  const screen::FloatCopies floats{xf.data(), yf.data(), vxf.data(), vyf.data(),
                                   static_cast<float>(clock)};
  std::vector<std::int32_t> passedFloat;
  screen::screenPairs(screen::machineVectorWidth(), n, copies, own, *margins, 0, passedFloat,
                      &floats, &*floatMargins);
  ASSERT_EQ(passedFloat, passed);
  for (std::size_t k = 0; k < n; ++k) {
    const long double t =
        pairTimeOf(b[k].x, b[k].y, b[k].vx, b[k].vy, radius, a.x, a.y, a.vx, a.vy, radius);
    const bool screenedIn =
        std::find(passed.begin(), passed.end(), static_cast<std::int32_t>(k)) != passed.end();
    if (t != noEvent) {
      ++tally.events;
      ASSERT_TRUE(screenedIn) << "an event the screen ruled out: pair " << k << ", time "
                              << static_cast<double>(t);
    } else {
      tally.passedMisses += screenedIn;
      tally.ruledOut += !screenedIn;
    }
  }
}

TEST(PairScreen, NeverRulesOutAGrazingPairThatCollides) {
  const long double r = diskRadius(), S = 2 * r;
  Draws draw;
  Tally tally;
  // Eleven partners per group: eight go through the vector lanes (four
  // twice in double, eight at once in float), three through the scalar tail.
  // The copies' epoch is now, or up to 4e-5 s (some 0.03 of the container
  // at these speeds) back or ahead.
  for (int group = 0; group < 4000; ++group) {
    const double clock = group % 2 == 0 ? 0.0 : static_cast<double>(draw.next()) * 4e-5;
    const Disk a{draw.next() * 0.7L, draw.next() * 0.7L, draw.next() * 800, draw.next() * 800};
    std::vector<Disk> b;
    for (int k = 0; k < 11; ++k) {
      const long double phi = (draw.next() + 1) * pi;
      const long double speed = std::pow(10.0L, 1 + 2 * (draw.next() + 1));  // 10 .. 10^5 m/s
      // Relative offsets from the contact distance, both signs, 1e-19 to 1e-6.
      const long double eps = draw.next() * std::pow(10.0L, -6 - 13 * (draw.next() + 1) / 2);
      // At closest approach, or a distance of up to 1e-9 S before or after.
      const long double lambda = k % 3 == 0 ? 0.0L : draw.next() * S * 1e-9L;
      b.push_back(grazing(a, S, phi, speed, lambda, eps));
    }
    screenGroup(a, b, r, clock, tally);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(tally.events, 5000);  // the sample holds many true grazing collisions
}

TEST(PairScreen, RulesOutPairsThatClearlyMiss) {
  const long double r = diskRadius(), S = 2 * r;
  Draws draw;
  Tally tally;
  for (int group = 0; group < 1000; ++group) {
    const Disk a{draw.next() * 0.7L, draw.next() * 0.7L, draw.next() * 800, draw.next() * 800};
    std::vector<Disk> b;
    for (int k = 0; k < 11; ++k) {
      const long double phi = (draw.next() + 1) * pi;
      // Passing at 1.01 S or more, or moving apart.
      const long double eps = 0.01L + (draw.next() + 1) * 10;
      const long double lambda = k % 2 == 0 ? -(draw.next() + 1.01L) * S : 0.0L;
      b.push_back(grazing(a, S, phi, 300, lambda, k % 2 == 0 ? -0.5L : eps));
    }
    screenGroup(a, b, r, group % 2 == 0 ? 0.0 : 3e-5, tally);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(tally.events, 0);
  EXPECT_EQ(tally.passedMisses, 0);
  EXPECT_EQ(tally.ruledOut, 11000);
}

// The lower bound on a pair's time that lets a prediction skip exact
// computations: never above the exact time, on pairs near contact (where
// the exact formula cancels most), grazing pairs, and pairs far apart.
TEST(PairTimeLowerBound, NeverExceedsTheExactTime) {
  const long double r = diskRadius(), S = 2 * r;
  Draws draw;
  int events = 0, useful = 0;
  for (int n = 0; n < 200000; ++n) {
    const Disk a{draw.next() * 0.7L, draw.next() * 0.7L, draw.next() * 800, draw.next() * 800};
    const long double phi = (draw.next() + 1) * pi;
    const long double speed = std::pow(10.0L, 1 + 2 * (draw.next() + 1));
    long double eps = 0, lambda = 0;
    switch (n % 3) {
      case 0:  // near contact: a relative distance of 1e-16 to 1e-4 before it
        eps = draw.next() * 0.9L;
        lambda = S * std::pow(10.0L, -16 + 12 * (draw.next() + 1) / 2);
        break;
      case 1:  // grazing
        eps = draw.next() * std::pow(10.0L, -6 - 13 * (draw.next() + 1) / 2);
        lambda = (draw.next() + 1) * 0.5L;
        break;
      default:  // anywhere in the container, on a collision course
        eps = draw.next() * 0.99L;
        lambda = (draw.next() + 1) * 0.7L;
    }
    const Disk b = grazing(a, S, phi, speed, lambda, eps);
    const long double exact = pairTimeOf(b.x, b.y, b.vx, b.vy, r, a.x, a.y, a.vx, a.vy, r);
    if (exact == noEvent) continue;
    ++events;
    screen::ScreenBounds bounds{};
    const double X =
        std::max({std::fabs(static_cast<double>(a.x)), std::fabs(static_cast<double>(a.y)),
                  std::fabs(static_cast<double>(b.x)), std::fabs(static_cast<double>(b.y))});
    const double W =
        std::max({std::fabs(static_cast<double>(a.vx)), std::fabs(static_cast<double>(a.vy)),
                  std::fabs(static_cast<double>(b.vx)), std::fabs(static_cast<double>(b.vy))});
    bounds.position = bounds.span = X * (1 + 8 * screen::kU);
    bounds.speed = W * (1 + 4 * screen::kU);
    bounds.radiusMax = static_cast<double>(r);
    const auto slack = screen::timeBoundSlack(bounds);
    ASSERT_TRUE(slack.has_value());
    const auto copy = [](const Disk& d) {
      return screen::ScreenedParticle{static_cast<double>(d.x), static_cast<double>(d.y),
                                      static_cast<double>(d.vx), static_cast<double>(d.vy)};
    };
    const double bound = screen::pairTimeLowerBound(*slack, copy(a), copy(b));
    ASSERT_LE(static_cast<long double>(bound), exact)
        << "case " << n % 3 << ": lambda " << static_cast<double>(lambda) << ", eps "
        << static_cast<double>(eps) << ", speed " << static_cast<double>(speed);
    useful += bound > 0.5 * static_cast<double>(exact);
  }
  EXPECT_GT(events, 80000);
  EXPECT_GT(useful, events / 2);  // far-off pairs get a bound close to their time
}

}  // namespace
}  // namespace gasrun
