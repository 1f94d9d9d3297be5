#include "gasrun/statistics/estimates.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <random>

#include "platform/floating_point.h"
#include "platform/user_error.h"

namespace gasrun {
namespace {

TEST(Estimates, SmallSeriesByHand) {
  // The intervals 1, 2, 3: rate 1 / (6 / 3), largest 3, h = 2 * 3^-0.4.
  const extendedvektor series = {std::numeric_limits<long double>::quiet_NaN(), 1, 2, 3};
  EXPECT_EQ(estimateLambda(series, 3), 0.5L);  // entry 0 is never read
  EXPECT_EQ(maxInterval(series, 3), 3.0L);
  const KernelDensity kernel(series, 3);
  EXPECT_NEAR(static_cast<double>(kernel.bandwidth()), 1.288788, 1e-6);
  EXPECT_NEAR(static_cast<double>(kernelDensity(series, 3, 0.0L)), 0.114182, 1e-6);
  EXPECT_NEAR(static_cast<double>(kernelDensity(series, 3, 2.0L)), 0.255905, 1e-6);
  EXPECT_NEAR(static_cast<double>(normalDensity(0, 0, 1)), 0.398942, 1e-6);

  // One interval d: rate 1/d, largest d, bandwidth d, the estimate is the
  // normal density about d with deviation d.
  const long double d = 3.7e-9L;
  const extendedvektor one = {0, d};
  EXPECT_NEAR(static_cast<double>(estimateLambda(one, 1) * d), 1.0, 1e-18);
  EXPECT_EQ(maxInterval(one, 1), d);
  EXPECT_NEAR(static_cast<double>(KernelDensity(one, 1).bandwidth() / d), 1.0, 1e-18);
  EXPECT_NEAR(static_cast<double>(kernelDensity(one, 1, 0) / normalDensity(0, d, d)), 1.0, 1e-17);
}

// The rate of a series without collisions is 0/0, of one whose intervals
// are all 0 it is 1/0; the run reports both with their messages.
TEST(Estimates, RateFailuresRaiseTheirMessages) {
  struct Case {
    extendedvektor series;
    std::int32_t K;
    const char* message;
  };
  const Case cases[] = {{{0.0L}, 0, "Ungültige Gleitkommaoperation"},
                        {{0.0L, 0.0L, 0.0L}, 2, "Gleitkommadivision durch Null"}};
  for (const auto& c : cases) {
    try {
      {
        platform::FloatingPointScope watch;
        estimateLambda(c.series, c.K);
      }
      ADD_FAILURE() << c.message;
    } catch (const platform::UserError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Estimates, OnlyAStrictlyGreaterValueReplacesTheMaximum) {
  const extendedvektor zeros = {0, -0.0L, 0.0L};
  EXPECT_TRUE(std::signbit(maxInterval(zeros, 2)));  // the first of the equal values stays
  const extendedvektor series = {99, 5, 2, 5, 4};
  EXPECT_EQ(maxInterval(series, 4), 5.0L);
  EXPECT_EQ(maxInterval(series, 1), 5.0L);
}

// The chart's kernel estimate leaves out terms that are exactly 0; its
// values equal the literal estimate's to the last bit.
TEST(KernelDensityEstimate, EqualsTheLiteralEstimateBitForBit) {
  std::mt19937_64 random(3);
  std::exponential_distribution<double> exponential(4.2e8);
  for (const std::int32_t K : {1, 50, 3000}) {
    extendedvektor series(static_cast<std::size_t>(K) + 1, 0.0L);
    for (std::int32_t i = 1; i <= K; ++i)
      series[static_cast<std::size_t>(i)] = exponential(random) * (1.0L + 1e-12L * i);
    const long double m = maxInterval(series, K);
    const KernelDensity kernel(series, K);
    long double x = 0.0L;
    for (int i = 0; i <= 400; ++i, x = x + m / 400.0L) {
      if (K == 3000 && i % 8 != 0) continue;  // the literal form is slow
      ASSERT_EQ(kernel(x), kernelDensity(series, K, x)) << "K = " << K << ", point " << i;
    }
    ASSERT_EQ(kernel(-m), kernelDensity(series, K, -m));
    ASSERT_EQ(kernel(5 * m), kernelDensity(series, K, 5 * m));
  }
}

// K exponential intervals of the given rate (slot 0 unused), with low bits
// of their own beyond the double's.
extendedvektor exponentialSeries(std::uint64_t seed, double rate, std::int32_t K) {
  std::mt19937_64 random(seed);
  std::exponential_distribution<double> exponential(rate);
  extendedvektor series(static_cast<std::size_t>(K) + 1, 0.0L);
  for (std::int32_t i = 1; i <= K; ++i)
    series[static_cast<std::size_t>(i)] = exponential(random) * (1.0L + 0x1p-60L * (i % 977));
  return series;
}

// A long series: the sum grows large, and terms far smaller than the
// spacing at the sum are left out; the values stay the literal ones.
TEST(KernelDensityEstimate, LeavesOutOnlyTermsThatCannotChangeTheSum) {
  constexpr std::int32_t K = 100000;
  const extendedvektor series = exponentialSeries(11, 1.0, K);
  const long double m = maxInterval(series, K);
  const KernelDensity kernel(series, K);
  for (int i = 0; i <= 400; i += 20) {
    const long double x = m * static_cast<long double>(i) / 400.0L;
    ASSERT_EQ(kernel(x), kernelDensity(series, K, x)) << "point " << i;
  }
}

// The estimates at many points, computed on two threads: each value and
// each point's exceptions as computed one by one, the caller's flags kept.
TEST(KernelDensityEstimate, PointsOnTwoThreadsAsOneByOne) {
  constexpr std::int32_t K = 2000;
  const extendedvektor series = exponentialSeries(5, 2e9, K);
  const KernelDensity kernel(series, K);
  const long double m = maxInterval(series, K);
  std::vector<long double> xs;
  for (int i = 0; i <= 400; ++i) xs.push_back(m * static_cast<long double>(i) / 300.0L);
  xs.push_back(-1e4900L);  // every d^2 overflows
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_DIVBYZERO);
  for (const bool twoCores : {true, false}) {
    const std::vector<PointEstimate> estimates = estimateAt(kernel, xs, twoCores);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_DIVBYZERO);
    ASSERT_EQ(estimates.size(), xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
      std::feclearexcept(FE_ALL_EXCEPT);
      const long double value = kernel(xs[k]);
      ASSERT_EQ(estimates[k].value, value) << "point " << k;
      ASSERT_EQ(estimates[k].raised, std::fetestexcept(FE_ALL_EXCEPT)) << "point " << k;
    }
    EXPECT_NE(estimates.back().raised & FE_OVERFLOW, 0);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_DIVBYZERO);
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace gasrun
