// The pair screen's vector kernels of every width against each other and
// against the scalar code: the same pairs, values and floating-point flags.
#include "gasrun/engine/pair_screen.h"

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
#include "gasrun/engine/reference_engine.h"
#include "gasrun/engine/tests/screen_pairs.h"

namespace gasrun {
namespace {

using testing::Disk;
using testing::Draws;
using testing::grazing;

// The kernels of each vector width this machine can run must give the same
// results; a width it cannot run is reported as skipped, not as passed.
class VectorKernels : public ::testing::TestWithParam<screen::VectorWidth> {
 protected:
  void SetUp() override {
    if (GetParam() > screen::machineVectorWidth())
      GTEST_SKIP() << "this machine cannot run the " << widthName(GetParam()) << " kernels";
  }

 public:
  static std::string widthName(screen::VectorWidth width) {
    switch (width) {
      case screen::VectorWidth::generic:
        return "generic";
      case screen::VectorWidth::avx2:
        return "AVX2";
      case screen::VectorWidth::avx512:
        return "AVX512";
    }
    return "unknown";
  }
};

// The float pre-screen against the double screen on pairs built at the
// double screen's own threshold: C^2 a relative 1e-12 to 1e-3 below
// s2 V + Md, for relative speeds from 1e-2 m/s (where Md decides) to the
// largest, with the margins of the present and of the neighbour lists, and
// copies extrapolated from an epoch up to the window's time back or ahead.
using FloatPreScreen = VectorKernels;
TEST_P(FloatPreScreen, PassesEveryPairTheDoubleScreenPasses) {
  const double r = static_cast<double>(diskRadius());
  Draws draw;
  int passedDouble = 0, passedSecond = 0;
  for (const double W : {1e2, 3e3, 1e5}) {
    for (const double deviation : {0.0, 1e-9}) {
      screen::ScreenBounds bounds{};
      bounds.position = bounds.span = 1;
      bounds.speed = W;
      bounds.steps = 64;
      bounds.windowTime = 64 * 6e-7;
      bounds.radiusMax = r;
      bounds.deviation = deviation;
      const auto margins = screen::pairMargins(bounds);
      ASSERT_TRUE(margins.has_value());
      const auto floatMargins = screen::floatMargins(bounds, *margins);
      ASSERT_TRUE(floatMargins.has_value());
      for (int group = 0; group < 400; ++group) {
        // Two blocks of sixteen (the widest vector lanes) and a tail; every
        // 40th group more blocks than the vector screens gather before they
        // check their lanes (64 of sixteen, 128 of eight), and a tail.
        const bool longSeries = group % 40 == 0;
        const std::size_t n = longSeries ? 16 * 70 + 5 : 37;
        const double clock = bounds.windowTime * (group % 3 - 1);
        const screen::ScreenedParticle a{
            static_cast<double>(draw.next()) * 0.4, static_cast<double>(draw.next()) * 0.4,
            static_cast<double>(draw.next()) * W / 2, static_cast<double>(draw.next()) * W / 2};
        std::vector<double> xe(n), ye(n), vxd(n), vyd(n);
        std::vector<float> xf(n), yf(n), vxf(n), vyf(n);
        for (std::size_t k = 0; k < n; ++k) {
          const double phi = static_cast<double>((draw.next() + 1) * pi);
          const double speed = std::pow(
              10.0, -2 + (std::log10(W / 2) + 2) * static_cast<double>(draw.next() + 1) / 2);
          const double ex = std::cos(phi), ey = std::sin(phi);
          const double C = std::sqrt(margins->sumSquared * speed * speed + margins->disc) *
                           (1 - std::pow(10.0, -12 + 9 * static_cast<double>(draw.next() + 1) / 2));
          // Approaching (b behind a along the relative velocity) and passing
          // at C / speed from a's centre, on either side; pairs that would
          // leave the bounds' container are moved to pass close by instead.
          const double lambda = static_cast<double>(draw.next() + 1) * 0.2;
          const double side = k % 2 == 0 ? 1 : -1;
          const double offset = std::min(C / speed, 0.15 * (1 + static_cast<double>(draw.next())));
          const double dx = -lambda * ex - side * offset * ey,
                       dy = -lambda * ey + side * offset * ex;
          vxd[k] = a.vx + speed * ex;
          vyd[k] = a.vy + speed * ey;
          xe[k] = a.x + dx - vxd[k] * clock;
          ye[k] = a.y + dy - vyd[k] * clock;
          xf[k] = static_cast<float>(xe[k]);
          yf[k] = static_cast<float>(ye[k]);
          vxf[k] = static_cast<float>(vxd[k]);
          vyf[k] = static_cast<float>(vyd[k]);
        }
        std::vector<std::int32_t> passed, passedFloat;
        const screen::Copies copies{xe.data(), ye.data(), vxd.data(), vyd.data(), clock};
        screen::screenPairs(GetParam(), n, copies, a, *margins, 0, passed);
        const screen::FloatCopies floats{xf.data(), yf.data(), vxf.data(), vyf.data(),
                                         static_cast<float>(clock)};
        screen::screenPairs(GetParam(), n, copies, a, *margins, 0, passedFloat, &floats,
                            &*floatMargins);
        ASSERT_EQ(passedFloat, passed) << "W " << W << ", deviation " << deviation;
        if (!longSeries) passedDouble += static_cast<int>(passed.size());
        // Two particles screened in one pass get what each gets alone: a and
        // the first partner (close to the threshold with some of the others).
        const screen::ScreenedParticle b{screen::copyAt(xe[0], vxd[0], clock),
                                         screen::copyAt(ye[0], vyd[0], clock), vxd[0], vyd[0]};
        std::vector<std::int32_t> alone, passedA, passedB;
        screen::screenPairs(GetParam(), n, copies, b, *margins, 0, alone, &floats, &*floatMargins);
        screen::screenPairsTwo(GetParam(), n, copies, a, b, *margins, 0, passedA, passedB, &floats,
                               &*floatMargins);
        ASSERT_EQ(passedA, passed);
        ASSERT_EQ(passedB, alone);
        if (!longSeries) passedSecond += static_cast<int>(alone.size());
      }
    }
  }
  EXPECT_GT(passedDouble, 80000);  // most pairs sit just inside the double threshold
  // The second particle passes some pairs and not others.
  EXPECT_GT(passedSecond, 10000);
  EXPECT_LT(passedSecond, 60000);
}

// The bounds of many candidates at once, eight lanes at a time, against the
// bound of each alone: the same values bit for bit and the same
// floating-point flags, for lists of every length up to 19 (whole blocks
// and rests), on pairs on a collision course, passing clear, receding,
// overlapping, moving together (V = 0), and copies that are NaN or
// infinite.
using PairTimeLowerBounds = VectorKernels;
TEST_P(PairTimeLowerBounds, ManyAtOnceEqualEachAlone) {
  const long double r = diskRadius(), S = 2 * r;
  const double clock = 3.25e-7;
  Draws draw;
  const Disk a{0.31L, -0.42L, 420.0L, -130.0L};
  std::vector<Disk> b;
  for (int n = 0; n < 120; ++n) {
    const long double phi = (draw.next() + 1) * pi;
    const long double speed = std::pow(10.0L, 1 + 2 * (draw.next() + 1));
    switch (n % 6) {
      case 0:  // on a collision course or grazing
        b.push_back(grazing(a, S, phi, speed, (draw.next() + 1) * 0.5L, draw.next() * 0.9L));
        break;
      case 1:  // near contact
        b.push_back(grazing(a, S, phi, speed, S * 1e-9L, draw.next() * 0.5L));
        break;
      case 2:  // overlapping
        b.push_back({a.x + r * draw.next(), a.y + r * draw.next(), a.vx + speed, a.vy});
        break;
      case 3:  // moving together
        b.push_back({draw.next() * 0.9L, draw.next() * 0.9L, a.vx, a.vy});
        break;
      default:  // anywhere: mostly receding or passing clear
        b.push_back({draw.next() * 0.9L, draw.next() * 0.9L, draw.next() * 900, draw.next() * 900});
    }
  }
  const std::size_t n = b.size() + 3;
  std::vector<double> xe(n), ye(n), vxd(n), vyd(n);
  for (std::size_t k = 0; k < b.size(); ++k) {
    vxd[k] = static_cast<double>(b[k].vx);
    vyd[k] = static_cast<double>(b[k].vy);
    xe[k] = static_cast<double>(b[k].x) - vxd[k] * clock;
    ye[k] = static_cast<double>(b[k].y) - vyd[k] * clock;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const std::size_t special = b.size();
  xe[special] = nan, ye[special] = 0.1, vxd[special] = 10, vyd[special] = 10;
  xe[special + 1] = 0.2, ye[special + 1] = 0.1, vxd[special + 1] = nan, vyd[special + 1] = 1;
  xe[special + 2] = infinity, ye[special + 2] = 0.1, vxd[special + 2] = 1, vyd[special + 2] = 0;

  screen::ScreenBounds bounds{};
  bounds.position = bounds.span = 1.0;
  bounds.speed = 2000.0;
  bounds.steps = 20;
  bounds.windowTime = clock;
  bounds.radiusMax = static_cast<double>(r);
  const auto slack = screen::timeBoundSlack(bounds);
  ASSERT_TRUE(slack.has_value());
  const screen::Copies copies{xe.data(), ye.data(), vxd.data(), vyd.data(), clock};
  const screen::ScreenedParticle own{static_cast<double>(a.x), static_cast<double>(a.y),
                                     static_cast<double>(a.vx), static_cast<double>(a.vy)};
  const std::int32_t first = 1;  // js name particles 1.., copy js[k] - 1
  int kinds[3] = {0, 0, 0};      // -infinity, kFar, in between
  for (std::size_t length = 1; length <= 19; ++length) {
    for (std::size_t start = 0; start + length <= n; start += length) {
      std::vector<std::int32_t> js;
      for (std::size_t k = 0; k < length; ++k)
        js.push_back(static_cast<std::int32_t>((start + k * 37) % n) + first);
      std::vector<double> many(length);
      std::feclearexcept(FE_ALL_EXCEPT);
      screen::pairTimeLowerBounds(GetParam(), *slack, own, copies, js.data(), length, first,
                                  many.data());
      const int manyFlags = std::fetestexcept(FE_ALL_EXCEPT);
      std::feclearexcept(FE_ALL_EXCEPT);
      std::vector<double> alone(length);
      for (std::size_t k = 0; k < length; ++k) {
        const auto j = static_cast<std::size_t>(js[k] - first);
        alone[k] =
            screen::pairTimeLowerBound(*slack, own,
                                       {screen::copyAt(xe[j], vxd[j], clock),
                                        screen::copyAt(ye[j], vyd[j], clock), vxd[j], vyd[j]});
      }
      const int aloneFlags = std::fetestexcept(FE_ALL_EXCEPT);
      std::feclearexcept(FE_ALL_EXCEPT);
      ASSERT_EQ(manyFlags, aloneFlags) << "length " << length << ", from " << start;
      for (std::size_t k = 0; k < length; ++k) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(many[k]), std::bit_cast<std::uint64_t>(alone[k]))
            << "length " << length << ", candidate " << js[k] << ": " << many[k] << " against "
            << alone[k];
        ++kinds[alone[k] == -infinity ? 0 : alone[k] == screen::kFar ? 1 : 2];
      }
    }
  }
  for (const int count : kinds) EXPECT_GT(count, 100);
}

// The copies at a new epoch, four lanes at a time, against the formula
// particle by particle: 11 particles (two blocks of four and a rest), the
// exact roundings or the own values by their sync step, a NaN and an event
// time beyond kFar left out of the maxima, negative values counted by their
// magnitude.
TEST(RefreshEpoch, GivesEachParticleItsCopiesAndTheMaxima) {
  constexpr std::size_t n = 11;
  const double clock = -3.25e-9;
  std::vector<double> x(n), y(n), t(n), vx(n), vy(n), ex(n), ey(n), et(n);
  std::vector<std::int64_t> synced(n);
  Draws draws;
  for (std::size_t k = 0; k < n; ++k) {
    x[k] = static_cast<double>(draws.next());
    y[k] = static_cast<double>(draws.next());
    t[k] = 1e-6 * static_cast<double>(draws.next());
    vx[k] = 500 * static_cast<double>(draws.next());
    vy[k] = 500 * static_cast<double>(draws.next());
    ex[k] = x[k] * (1 + 1e-9);
    ey[k] = -y[k];
    et[k] = t[k] * 2;
    synced[k] = static_cast<std::int64_t>(k % 3) * 40;  // 0, 40, 80: exact up to 40
  }
  y[2] = -1.5;  // the largest position, taken from its own copy (synced 80)
  t[5] = std::nan("");
  et[6] = 2 * screen::kFar;
  et[9] = -3e-5;  // the largest event time, taken from the exact rounding (synced 0)
  std::vector<float> xf(n), yf(n);
  std::vector<double> x1 = x, y1 = y, t1 = t;
  const screen::EpochMaxima got = screen::refreshEpoch(
      n, {x1.data(), y1.data(), t1.data(), vx.data(), vy.data(), xf.data(), yf.data()},
      synced.data(), 40, ex.data(), ey.data(), et.data(), clock);
  double positionMax = 0, timeMax = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const bool fromExact = synced[k] <= 40;
    const double wantX = screen::copyAt(fromExact ? ex[k] : x[k], vx[k], clock);
    const double wantY = screen::copyAt(fromExact ? ey[k] : y[k], vy[k], clock);
    const double wantT = (fromExact ? et[k] : t[k]) - clock;
    EXPECT_EQ(x1[k], wantX) << k;
    EXPECT_EQ(y1[k], wantY) << k;
    if (std::isnan(wantT)) {
      EXPECT_TRUE(std::isnan(t1[k])) << k;
    } else {
      EXPECT_EQ(t1[k], wantT) << k;
    }
    EXPECT_EQ(xf[k], static_cast<float>(wantX)) << k;
    EXPECT_EQ(yf[k], static_cast<float>(wantY)) << k;
    positionMax = std::max({positionMax, std::fabs(wantX), std::fabs(wantY)});
    if (std::fabs(wantT) < screen::kFar) timeMax = std::max(timeMax, std::fabs(wantT));
  }
  EXPECT_EQ(got.position, positionMax);
  EXPECT_EQ(got.eventTime, timeMax);
  EXPECT_GT(positionMax, 1.4);
  EXPECT_GT(timeMax, 2.9e-5);
}

const auto kWidths = ::testing::Values(screen::VectorWidth::generic, screen::VectorWidth::avx2,
                                       screen::VectorWidth::avx512);
const auto kWidthName = [](const ::testing::TestParamInfo<screen::VectorWidth>& info) {
  return VectorKernels::widthName(info.param);
};
INSTANTIATE_TEST_SUITE_P(Widths, FloatPreScreen, kWidths, kWidthName);
INSTANTIATE_TEST_SUITE_P(Widths, PairTimeLowerBounds, kWidths, kWidthName);

}  // namespace
}  // namespace gasrun
