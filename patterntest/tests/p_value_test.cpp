#include "patterntest/p_value.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

#include "patterntest/chi_square.h"
#include "platform/floating_point.h"

namespace patterntest {
namespace {

// Reference values of Q(dof/2, S/2) from mpmath at 50 digits:
// mpmath.gammainc(dof/2, S/2, mpmath.inf, regularized=True), and for t = 9
// in the tail the closed form for an odd number of degrees of freedom,
// erfc(sqrt(S/2)) + exp(-S/2) sum_{j=1}^{(dof-1)/2} (S/2)^(j-1/2) / Gamma(j+1/2),
// summed at 40 digits. For each t: both quantiles of the quantile table,
// the mean t! - 1, and the tail.
TEST(PValue, AgreesWithHighPrecisionReferenceValues) {
  struct Case {
    std::int32_t t;
    long double statistic;
    double p;
  };
  const Case cases[] = {
      {2, 0.001L, 0.97477287936996039},
      {2, 5.024L, 0.024998356979439439},
      {2, 1.0L, 0.3173105078629141},
      {2, 4.0L, 0.045500263896358414},
      {3, 0.831L, 0.97501407162638691},
      {3, 12.832L, 0.025005017111276142},
      {3, 5.0L, 0.41588018699550792},
      {3, 20.0L, 0.0012497305630313754},
      {4, 11.689L, 0.97499387125234886},
      {4, 38.076L, 0.024997694288182752},
      {4, 23.0L, 0.46077089055229183},
      {4, 92.0L, 3.2737465796126894e-10},
      {5, 90.7L, 0.97499812029946233},
      {5, 151.084L, 0.025001356443258561},
      {5, 119.0L, 0.48275872608245202},
      {5, 357.0L, 1.3011618633127784e-25},
      {6, 646.588L, 0.9750005280862351},
      {6, 795.2L, 0.024999328498886952},
      {6, 719.0L, 0.49298631860889203},
      {6, 2157.0L, 1.9426114112898035e-143},
      // From t = 7 on the quantile table holds the normal approximation's
      // quantiles, so the p-values at the band's ends differ from 0.975 and
      // 0.025 a little.
      {7, 4842.241L, 0.97611483842746112},
      {7, 5235.759L, 0.026090595389284412},
      {7, 5039.0L, 0.49735069117263622},
      {7, 6298.75L, 1.2955458582432246e-31},
      {8, 39762.433L, 0.97539127512684104},
      {8, 40875.567L, 0.025388470171751904},
      {8, 40319.0L, 0.49906341100054001},
      {8, 50398.75L, 8.2756813054536294e-238},
      {9, 361209.28L, 0.97513003415183187},
      {9, 364548.72L, 0.025129881131461443},
      {9, 362879.0L, 0.49968780718465828},
      {9, 370136.58L, 1.2941990826613792e-17},
      {9, 381022.95L, 8.6840118495804797e-98},
  };
  constexpr double kRelativeTolerance = 1e-12;
  for (const Case& c : cases) {
    const double p = pValue(c.statistic, c.t);
    EXPECT_NEAR(p / c.p, 1.0, kRelativeTolerance)
        << "t = " << c.t << ", S = " << static_cast<double>(c.statistic) << ": " << p;
  }
}

TEST(PValue, EndsOfTheRange) {
  for (std::int32_t t = 2; t <= 9; ++t) {
    EXPECT_EQ(pValue(0.0L, t), 1.0) << "t = " << t;
    // Far beyond the double range of the tail: 0, not a denormal surprise.
    EXPECT_EQ(pValue(1e7L * factorial(t), t), 0.0) << "t = " << t;
  }
  EXPECT_EQ(chiSquareUpperTail(std::numeric_limits<long double>::infinity(), 5), 0.0);
  EXPECT_TRUE(std::isnan(chiSquareUpperTail(std::numeric_limits<long double>::quiet_NaN(), 5)));
  // One degree of freedom: P(Z^2 >= 1) = 2 (1 - Phi(1)) = erfc(1 / sqrt 2).
  EXPECT_NEAR(chiSquareUpperTail(1.0L, 1), std::erfc(1.0 / std::sqrt(2.0)), 1e-15);
  // Two degrees of freedom: exp(-S / 2) exactly.
  EXPECT_NEAR(chiSquareUpperTail(7.0L, 2) / std::exp(-3.5), 1.0, 1e-14);
}

// The special function may raise flags on its way; the run's error channel
// must see none of them, and must keep those raised before.
TEST(PValue, LeavesTheFloatingPointFlagsAlone) {
  for (const long double s : {0.0L, 1e-30L, 5.0L, 1e6L, 1e300L}) {
    EXPECT_NO_THROW({
      platform::FloatingPointScope watch;
      pValue(s, 2);
      pValue(s, 9);
    }) << static_cast<double>(s);
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_OVERFLOW);
  pValue(3.0L, 3);
  pValueTwoSided(0.0L, 3);
  EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
  std::feclearexcept(FE_ALL_EXCEPT);
}

// Two-sided: twice the smaller tail, at most 1. The band's quantiles for
// t <= 6 are the 0.025 and 0.975 quantiles to three decimals, so there the
// two-sided p is 0.05 up to that rounding (the upper tails above, from
// mpmath); one degree of freedom in closed form, P(X <= S) = erf(sqrt(S/2)).
TEST(PValue, TwoSided) {
  struct Case {
    const char* why;
    std::int32_t t;
    long double statistic;
    double p;
    double tolerance;
  };
  const Case cases[] = {
      {"upper end of the band, t = 3", 3, 12.832L, 2 * 0.025005017111276142, 1e-12},
      {"lower end of the band, t = 3", 3, 0.831L, 2 * (1 - 0.97501407162638691), 1e-10},
      {"lower end of the band, t = 6", 6, 646.588L, 2 * (1 - 0.9750005280862351), 1e-10},
      {"t = 2, S = 4: upper tail", 2, 4.0L, 2 * 0.045500263896358414, 1e-12},
      {"t = 2, S = 0.001: lower tail", 2, 0.001L, 2 * std::erf(std::sqrt(0.0005)), 1e-12},
      {"S = 0", 3, 0.0L, 0.0, 0},
  };
  for (const Case& c : cases) {
    const double p = pValueTwoSided(c.statistic, c.t);
    if (c.tolerance == 0) {
      EXPECT_EQ(p, c.p) << c.why;
    } else {
      EXPECT_NEAR(p / c.p, 1.0, c.tolerance) << c.why;
    }
  }
  EXPECT_EQ(chiSquareLowerTail(0.0L, 5), 0.0);
  EXPECT_EQ(chiSquareLowerTail(std::numeric_limits<long double>::infinity(), 5), 1.0);
  EXPECT_TRUE(std::isnan(pValueTwoSided(std::numeric_limits<long double>::quiet_NaN(), 5)));
}

// Holm on hand-made families: sorted p(1..m) are multiplied by m, m-1, ...,
// 1, capped at 1, and made non-decreasing; returned in the given order.
TEST(Holm, HandMadeFamilies) {
  struct Case {
    const char* why;
    std::vector<double> p;
    std::vector<double> adjusted;
  };
  const Case cases[] = {
      {"one test: unchanged", {0.03}, {0.03}},
      {"eight tests, one small: 0.012 * 8",
       {0.5, 0.3, 0.9, 0.2, 0.7, 0.4, 0.6, 0.012},
       {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.096}},
      {"step-down: 0.01 * 4, 0.015 * 3, then 0.03 * 2 and 0.8",
       {0.03, 0.01, 0.8, 0.015},
       {0.06, 0.04, 0.8, 0.045}},
      {"monotone: 0.02 * 3 = 0.06 carries over 0.021 * 2 = 0.042",
       {0.021, 0.02, 0.5},
       {0.06, 0.06, 0.5}},
      {"equal p-values get equal adjusted ones", {0.01, 0.01}, {0.02, 0.02}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<double> adjusted = holmAdjusted(c.p);
    ASSERT_EQ(adjusted.size(), c.adjusted.size()) << c.why;
    for (std::size_t i = 0; i < adjusted.size(); ++i)
      EXPECT_NEAR(adjusted[i], c.adjusted[i], 1e-15) << c.why << ", test " << i;
  }
}

}  // namespace
}  // namespace patterntest
