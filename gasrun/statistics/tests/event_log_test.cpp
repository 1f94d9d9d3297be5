/*
 * Checks how a log of event entries becomes the series of collision intervals, against sums worked
 * out by hand. The logs are built with an unused first slot, countKind then gives the number K of
 * closing events, and buildIntervals fills a vector that the test has already sized to K + 1
 * entries. Values are compared for exact equality, without a tolerance.
 */
#include "gasrun/statistics/event_log.h"

#include <gtest/gtest.h>

#include "gasrun/engine/gas_constants.h"

namespace gasrun {
namespace {

tZeitintervallstore logOf(std::initializer_list<tEventEntry> entries) {
  tZeitintervallstore log(1);  // slot 0 is not used
  log.insert(log.end(), entries);
  return log;
}

constexpr auto R = reflectionKind;
constexpr auto C = collisionKind;

TEST(EventEntry, HoldsTheExtendedValueExactly) {
  // 1e-4000 would become zero and 1/3 would lose digits if the entry held its value as a double.
  for (const long double v : {0.0L, -0.0L, 1e-4000L, -3e-9L, 1.0L / 3.0L, 1e300L}) {
    const tEventEntry entry(v, C);
    EXPECT_EQ(entry.timeStep(), v);
    EXPECT_EQ(entry.kind(), C);
  }
  // The 80-bit value fills 10 bytes, which leaves two for the kind.
  EXPECT_LE(sizeof(tEventEntry), 12u);
}

TEST(BuildIntervals, SeriesOfTheLog) {
  struct Case {
    tZeitintervallstore log;
    extendedvektor expected;  // entries 1..K
    const char* why;
  };
  const Case cases[] = {
      {logOf({{1e-9L, R}, {2e-9L, C}, {5e-10L, C}, {4e-10L, R}, {1e-10L, C}, {3e-10L, R}}),
       {2e-9L + 1e-9L, 5e-10L, 1e-10L + 4e-10L},
       "reflections and collisions mixed: each collision closes an interval, the last reflection "
       "is dropped"},
      {logOf({{1.0L, R}, {2.0L, R}, {4.0L, C}}),
       {4.0L + 3.0L},
       "a log that begins with reflections"},
      {logOf({{1.0L, C}, {0.25L, C}}), {1.0L, 0.25L}, "two collisions in a row"},
      {logOf({{1.0L, C}, {7.0L, R}, {9.0L, R}}), {1.0L}, "reflections after the last collision"},
      {logOf({{2.5L, C}}), {2.5L}, "one event, a collision"},
      {logOf({{2.5L, R}}), {}, "one event, a reflection"},
      {logOf({{1.0L, R}, {-3.0L, C}}), {-2.0L}, "a negative step enters the sum"},
  };
  for (const auto& c : cases) {
    const auto n = static_cast<std::int32_t>(c.log.size() - 1);
    // K must match before the loop below runs, because K also bounds the index into c.expected.
    const std::int32_t K = countKind(c.log, n, C);
    ASSERT_EQ(K, static_cast<std::int32_t>(c.expected.size())) << c.why;
    extendedvektor series(static_cast<std::size_t>(K) + 1, 42.0L);
    // First case: the reflection at 1e-9 is carried into the collision at 2e-9, giving 3e-9 in
    // entry 1.
    buildIntervals(c.log, n, C, series);
    EXPECT_EQ(series[0], 42.0L) << c.why;  // entry 0 untouched
    for (std::int32_t i = 1; i <= K; ++i)
      EXPECT_EQ(series[static_cast<std::size_t>(i)], c.expected[static_cast<std::size_t>(i - 1)])
          << c.why;
  }
}

TEST(CountKind, CountsOnlyUsedSlots) {
  const tZeitintervallstore log = logOf({{1.0L, C}, {1.0L, R}, {1.0L, C}, {1.0L, C}});
  EXPECT_EQ(countKind(log, 4, C), 3);
  EXPECT_EQ(countKind(log, 4, R), 1);
  EXPECT_EQ(countKind(log, 2, C), 1);  // the count comes from eventCount, not the size
  EXPECT_EQ(countKind(log, 0, C), 0);
  EXPECT_EQ(countKind(log, -5, C), 0);
}

}  // namespace
}  // namespace gasrun
