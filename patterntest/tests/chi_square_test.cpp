/*
 * Checks the chi-square statistic of class counts, the table of band limits and the scaling of a
 * statistic onto its band, against written constants and hand-worked numbers. The statistic is fed
 * rows of class number and count; its result, or a limit read from the table, then goes to the
 * band functions together with the table. Many long double results are compared exactly, so a
 * change that only rounds differently can fail here.
 */
#include "patterntest/chi_square.h"

#include <gtest/gtest.h>

#include "platform/canvas.h"
#include "platform/number_text.h"

namespace patterntest {
namespace {

// Rows are numbered from 1 in the order given, so a class without vectors has to be passed as an
// explicit 0 to keep t! rows.
ClassCounts countsOf(std::initializer_list<std::int32_t> counts) {
  ClassCounts rows;
  std::int32_t r = 1;
  for (const auto c : counts) rows.push_back({r++, c});
  return rows;
}

// Slot 0 holds 0 and belongs to no length. The lower limit for length t sits at t - 1 and the
// upper at t + 7, so t = 9 uses slots 8 and 16, the last of the 17.
TEST(QuantileTable, FixedConstants) {
  const extendedvektor q = buildQuantileTable();
  ASSERT_EQ(q.size(), 17u);
  EXPECT_EQ(q[0], 0.0L);
  EXPECT_EQ(q[1], 0.001L);  // t = 2, 0.025
  EXPECT_EQ(q[9], 5.024L);  // t = 2, 0.975
  EXPECT_EQ(q[2], 0.831L);
  EXPECT_EQ(q[10], 12.832L);  // the fixed constant, not the recomputed 12.833
  EXPECT_EQ(q[4], 90.7L);
  EXPECT_EQ(q[13], 795.2L);
  EXPECT_EQ(q[7], 39762.433L);
  EXPECT_EQ(q[15], 40875.567L);
  EXPECT_EQ(q[8], 361209.28L);  // t = 9
  EXPECT_EQ(q[16], 364548.72L);
  EXPECT_EQ(platform::plainText(q[4], "."), "90.7");
  EXPECT_EQ(platform::plainText(q[1], ","), "0,001");
}

TEST(ChiSquare, HandCalculatedStatistics) {
  const extendedvektor q = buildQuantileTable();
  // t = 2, k = 100: 50/50 gives 0, 60/40 gives 10^2/50 + 10^2/50 = 4.
  EXPECT_EQ(chiSquareStatistic(countsOf({50, 50}), 2, 100), 0.0L);
  const long double s = chiSquareStatistic(countsOf({60, 40}), 2, 100);
  EXPECT_EQ(s, 4.0L);
  EXPECT_TRUE(inAcceptanceBand(s, 2, q));
  EXPECT_NEAR(static_cast<double>(bandPosition(s, 2, q)), 199.95 / 5.023,
              1e-12);  // (4-0.001)*50/5.023
  // All ten vectors in one class: S = k, above the band.
  const long double all = chiSquareStatistic(countsOf({10, 0}), 2, 10);
  EXPECT_EQ(all, 10.0L);
  EXPECT_FALSE(inAcceptanceBand(all, 2, q));
  EXPECT_GT(bandPosition(all, 2, q), 50.0L);
  // t = 3, k = 12 over six classes: e = 2; (4-2)^2/2 + (0-2)^2/2 = 4.
  EXPECT_EQ(chiSquareStatistic(countsOf({4, 0, 2, 2, 2, 2}), 3, 12), 4.0L);
}

TEST(ChiSquare, EvenCountsLieBelowTheBandForEveryLength) {
  const extendedvektor q = buildQuantileTable();
  for (int t = 2; t <= 9; ++t) {
    ClassCounts rows;
    // With t! rows of 5 and k = 5 t!, e is exactly 5 and each term vanishes, so the sum is 0
    // without rounding.
    for (std::int32_t r = 0; r < factorial(t); ++r) rows.push_back({r + 1, 5});
    const long double s = chiSquareStatistic(rows, t, 5 * factorial(t));
    EXPECT_EQ(s, 0.0L);
    EXPECT_EQ(platform::statisticText(s, "."), "0");
    EXPECT_LT(bandPosition(s, t, q), 0.0L);
    EXPECT_FALSE(inAcceptanceBand(s, t, q));
  }
  // The markers of a zero statistic: t = 2 truncates to 0, t = 3 to -3.
  EXPECT_EQ(platform::truncToPixel(bandPosition(0.0L, 2, q)), 0);
  EXPECT_NEAR(static_cast<double>(bandPosition(0.0L, 2, q)), -0.05 / 5.023, 1e-15);
  // -0.831 * 50 / 12.001 is about -3.46; cutting toward zero gives -3, where rounding down would
  // give -4.
  EXPECT_EQ(platform::truncToPixel(bandPosition(0.0L, 3, q)), -3);
}

TEST(ChiSquare, BandEndsBelongToTheBand) {
  const extendedvektor q = buildQuantileTable();
  for (int t = 2; t <= 9; ++t) {
    const long double low = q[static_cast<std::size_t>(t - 1)],
                      high = q[static_cast<std::size_t>(t + 7)];
    EXPECT_TRUE(inAcceptanceBand(low, t, q));
    EXPECT_TRUE(inAcceptanceBand(high, t, q));
    EXPECT_EQ(bandPosition(low, t, q), 0.0L);
    EXPECT_EQ(bandPosition(high, t, q), 50.0L);
  }
}

TEST(ChiSquare, CachedTermsGiveTheTermByTermSum) {
  // Many classes (t = 6) with counts both below and beyond the cached range.
  ClassCounts rows;
  std::int32_t k = 0;
  for (std::int32_t r = 0; r < 720; ++r) {
    // The base counts run from 0 to 10, and the eight rows whose r is a multiple of 97 get 400
    // more.
    const std::int32_t c = (r * 37) % 11 + (r % 97 == 0 ? 400 : 0);
    rows.push_back({r + 1, c});
    k += c;
  }
  long double expected = 0.0L;
  const long double e = static_cast<long double>(k) / 720.0L;
  // The terms are added in row order with this exact expression because the comparison is exact: e
  // = 6793 / 720 is not a whole number, so another order or a rearranged formula could differ in
  // the last bit.
  for (const auto& row : rows) expected = expected + (row[1] - e) * (row[1] - e) / e;
  EXPECT_EQ(chiSquareStatistic(rows, 6, k), expected);
}

}  // namespace
}  // namespace patterntest
