/*
 * Checks how vectors of t values are turned into order patterns, how patterns are numbered as
 * classes 1..t!, and how the classes of a series are counted. The fast routines are compared with
 * a literal enumeration and a literal stable sort, and small written tables pin both sides to
 * fixed answers. A pattern from the ranking step goes to the class numbering, and the counting
 * tests run the whole path over seeded random series. Series and permutation buffers hold their
 * values from index 1, while patterns and rows start at index 0.
 */
#include "patterntest/classification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "patterntest/literal_classification.h"

namespace patterntest {
namespace {

// Writes one digit per entry, which stays unambiguous because the patterns here have at most nine
// entries.
std::string patternText(const integervektor& pattern) {
  std::string text;
  for (const auto p : pattern) text += std::to_string(p);
  return text;
}

integervektor patternFromText(const std::string& text) {
  integervektor pattern;
  for (const char c : text) pattern.push_back(c - '0');
  return pattern;
}

// The leaves of the enumeration in visiting order, collected by walking the
// recursion of classifyPattern with the same rotations.
void collectLeaves(PermutationBuffer& buffer, int t, int n, std::vector<integervektor>& leaves) {
  // Each outer level has made its rotation by now, so positions 1..t hold one finished
  // permutation; position 0 is skipped.
  if (n == 1) {
    leaves.emplace_back(buffer.begin() + 1, buffer.begin() + 1 + t);
    return;
  }
  // Each pass rotates the first n entries and then walks the shorter prefix. For t = 3, 123
  // becomes 231, whose prefix of two gives the leaves 321 and 231; next comes 312 with 132 and
  // 312, then 123 with 213 and 123. After n rotations the prefix is back in its starting order,
  // which the caller's next rotation relies on.
  for (int i = 0; i < n; ++i) {
    rotateLeft(buffer, n);
    collectLeaves(buffer, t, n - 1, leaves);
  }
}

std::vector<integervektor> leavesInOrder(int t) {
  PermutationBuffer buffer{};
  for (int i = 1; i <= t; ++i) buffer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::vector<integervektor> leaves;
  collectLeaves(buffer, t, t, leaves);
  return leaves;
}

TEST(Factorial, Values) {
  EXPECT_EQ(factorial(0), 1);
  EXPECT_EQ(factorial(1), 1);
  EXPECT_EQ(factorial(2), 2);
  EXPECT_EQ(factorial(9), 362880);
  // 12! is the largest factorial that fits a signed 32-bit integer; 13! is already 6227020800.
  EXPECT_EQ(factorial(12), 479001600);
}

// The visiting orders of the enumeration for t = 2, 3 and 4, class by class.
TEST(ClassNumbering, VisitingOrdersOfLengthsTwoToFour) {
  const std::vector<std::string> t2 = {"21", "12"};
  const std::vector<std::string> t3 = {"321", "231", "132", "312", "213", "123"};
  const std::vector<std::string> t4 = {"4321", "3421", "2431", "4231", "3241", "2341",
                                       "1432", "4132", "3142", "1342", "4312", "3412",
                                       "2143", "1243", "4213", "2413", "1423", "4123",
                                       "3214", "2314", "1324", "3124", "2134", "1234"};
  // The written tables fix the numbering itself. The tests that compare the direct number with the
  // enumeration would still pass if both changed in the same way.
  for (const auto* table : {&t2, &t3, &t4}) {
    const int t = static_cast<int>((*table)[0].size());
    const auto leaves = leavesInOrder(t);
    for (std::size_t c = 0; c < table->size(); ++c) {
      EXPECT_EQ(patternText(leaves[c]), (*table)[c]) << "enumeration, class " << c + 1;
      const integervektor pattern = patternFromText((*table)[c]);
      EXPECT_EQ(classOfRankPattern(pattern.data(), t), static_cast<std::int32_t>(c + 1))
          << (*table)[c];
    }
  }
}

// The direct class number equals the enumeration's leaf number for every
// permutation of every length 2..9.
TEST(ClassNumbering, DirectEqualsEnumerationForEveryPermutation) {
  for (int t = 2; t <= 9; ++t) {
    // Rotations only reorder 1..t, so each leaf is a permutation. If leaf c is numbered c + 1
    // throughout, the t! leaves are all different and therefore cover every permutation once.
    const auto leaves = leavesInOrder(t);
    ASSERT_EQ(leaves.size(), static_cast<std::size_t>(factorial(t)));
    for (std::size_t c = 0; c < leaves.size(); ++c)
      ASSERT_EQ(classOfRankPattern(leaves[c].data(), t), static_cast<std::int32_t>(c + 1))
          << "t = " << t << ", pattern " << patternText(leaves[c]);
  }
}

// The literal classifyPattern itself, run for every pattern of t = 2..6.
TEST(ClassNumbering, LiteralEnumerationAgreesForEveryPatternUpToSix) {
  for (int t = 2; t <= 6; ++t) {
    integervektor pattern(static_cast<std::size_t>(t));
    std::iota(pattern.begin(), pattern.end(), 1);
    do {
      // The state and buffer are fresh for each pattern, so the leaf counter checked below belongs
      // to a single enumeration and the buffer starts as 1..t.
      LiteralClassificationState state;
      state.vectorLength = t;
      PermutationBuffer buffer{};
      for (int i = 1; i <= t; ++i)
        buffer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
      std::int32_t classNumber = 0;
      classifyPattern(state, buffer, pattern, t, classNumber);
      ASSERT_EQ(classNumber, classOfRankPattern(pattern.data(), t)) << patternText(pattern);
      ASSERT_EQ(state.leafCounter, factorial(t));  // no early exit
      for (int i = 1; i <= t; ++i) ASSERT_EQ(buffer[static_cast<std::size_t>(i)], i);  // restored
    } while (std::next_permutation(pattern.begin(), pattern.end()));
  }
}

TEST(RankPattern, PatternsClassesAndTies) {
  struct Case {
    std::vector<long double> values;
    const char* pattern;
    std::int32_t classNumber;
  };
  // A pattern lists the positions of the values in ascending order, not the rank of each value:
  // 0.5, 0.2, 0.9 gives 213 because the smallest value is at position 2, the next at 1 and the
  // largest at 3. In the visiting order 321, 231, 132, 312, 213, 123 that is class 5.
  const Case cases[] = {
      {{0.5L, 0.2L, 0.9L}, "213", 5},
      {{0.2L, 0.9L, 0.5L}, "132", 3},
      {{2, 1, 1}, "231", 2},  // of two equal values the earlier ranks lower
      {{5, 5, 5}, "123", 6},
      {{1, 2}, "12", 2},
      {{2, 1}, "21", 1},
      {{7, 7}, "12", 2},
      {{-0.0L, 0.0L}, "12", 2},  // -0 and +0 are equal
  };
  for (const auto& c : cases) {
    const int t = static_cast<int>(c.values.size());
    integervektor pattern(c.values.size());
    rankPatternOf(c.values.data(), t, pattern.data());
    EXPECT_EQ(patternText(pattern), c.pattern);
    EXPECT_EQ(classOfRankPattern(pattern.data(), t), c.classNumber) << c.pattern;
    // The literal sort gives the same pattern.
    realmatrix rows;
    // Each row carries its value and its position from 1, so after sorting by value the second
    // column reads as the pattern.
    for (int r = 0; r < t; ++r)
      rows.push_back({c.values[static_cast<std::size_t>(r)], static_cast<long double>(r + 1)});
    const realmatrix sorted = sortWithRanks(rows, 0, t, 2);
    for (int r = 0; r < t; ++r)
      EXPECT_EQ(sorted[static_cast<std::size_t>(r)][1], pattern[static_cast<std::size_t>(r)]);
  }
}

// Vectors drawn from values that share the leading bits of their
// significands, differ in sign, or lie outside the normal range: the
// pattern is the stable ascending sort's whichever way it is found.
TEST(RankPattern, NearTiesSignsAndSpecialValuesAgreeWithTheStableSort) {
  const long double one = 1.0L;
  // The order matters: the trials that want near ties draw from the first five entries alone. NaN
  // is left out, since it has no place in an ascending order.
  const std::vector<long double> pool = {
      one,
      one + 0x1p-62L,  // the same leading 49 fraction bits as 1
      one + 0x1p-63L,
      one + 0x1p-40L,
      0.75L,
      0.0L,
      -0.0L,
      -one,
      -one - 0x1p-62L,
      std::numeric_limits<long double>::denorm_min(),
      std::numeric_limits<long double>::min(),
      std::numeric_limits<long double>::max(),
      std::numeric_limits<long double>::infinity(),
      -std::numeric_limits<long double>::infinity(),
      1e300L,
      1e300L * (one + 0x1p-63L),
  };
  // The fixed seed repeats the same draws on each run, so the trial number in a failure message is
  // enough to find the vector again.
  std::mt19937 random(3);
  for (int trial = 0; trial < 20000; ++trial) {
    // Lengths cycle through 2..9. The choice of pool below cycles with period 3, which shares no
    // factor with 8, so each length meets both the full pool and the near ties.
    const int t = 2 + trial % 8;
    // Mostly values near 1, so that whole vectors of normal values tie in
    // their leading bits.
    const std::size_t choices = trial % 3 == 0 ? pool.size() : 5;
    std::vector<long double> values;
    realmatrix rows;
    for (int r = 0; r < t; ++r) {
      values.push_back(pool[random() % choices]);
      rows.push_back({values.back(), static_cast<long double>(r + 1)});
    }
    integervektor pattern(static_cast<std::size_t>(t));
    rankPatternOf(values.data(), t, pattern.data());
    const realmatrix sorted = sortWithRanks(rows, 0, t, 2);
    for (int r = 0; r < t; ++r)
      ASSERT_EQ(sorted[static_cast<std::size_t>(r)][1], pattern[static_cast<std::size_t>(r)])
          << "trial " << trial << ", rank " << r;
  }
}

TEST(RankPattern, FallingIsFirstClassNeverFallingIsLast) {
  for (int t = 2; t <= 9; ++t) {
    // Equal neighbours keep their order and so count as rising: 0, 0, 1, 1 gives 1234, the same
    // last class t! as a strict rise.
    std::vector<long double> falling, rising, constant, risingWithRepeats;
    for (int i = 0; i < t; ++i) {
      falling.push_back(t - i);
      rising.push_back(i);
      constant.push_back(3);
      risingWithRepeats.push_back(i / 2);
    }
    integervektor pattern(static_cast<std::size_t>(t));
    rankPatternOf(falling.data(), t, pattern.data());
    EXPECT_EQ(classOfRankPattern(pattern.data(), t), 1);
    for (const auto* values : {&rising, &constant, &risingWithRepeats}) {
      rankPatternOf(values->data(), t, pattern.data());
      EXPECT_EQ(classOfRankPattern(pattern.data(), t), factorial(t));
    }
  }
}

// Index 0 is a placeholder and the n values follow it. A positive distinctValues draws from
// 0..distinctValues - 1 and so forces ties; 0 gives 64-bit draws divided by 3, where a tie is very
// unlikely.
extendedvektor randomSeries(std::size_t n, unsigned seed, int distinctValues) {
  std::mt19937_64 random(seed);
  extendedvektor series(n + 1, 0.0L);
  for (std::size_t i = 1; i <= n; ++i)
    series[i] = distinctValues > 0
                    ? static_cast<long double>(random() % static_cast<unsigned>(distinctValues))
                    : static_cast<long double>(random()) / 3.0L;
  return series;
}

TEST(CountPatterns, EqualsTheLiteralCounting) {
  for (int t = 2; t <= 8; ++t) {
    // The literal count can visit up to t! leaves per vector, so k shrinks as t grows: t = 8 with
    // 40 vectors is already up to 1612800 leaves per series.
    const std::int32_t k = t <= 5 ? 400 : t == 6 ? 200 : 40;
    for (const int distinct : {0, 3}) {  // continuous values, and many ties
      // Five values beyond the last vector are added, so both counts must stop at k * t and not at
      // the end of the series.
      const extendedvektor series = randomSeries(static_cast<std::size_t>(k * t + 5),
                                                 7u + static_cast<unsigned>(t), distinct);
      ClassificationState fast;
      LiteralClassificationState literal;
      countPatterns(fast, series, t, k);
      countPatternsLiteral(literal, series, t, k);
      EXPECT_EQ(fast.classCounts, literal.classCounts) << "t = " << t;
      EXPECT_EQ(fast.classNumber, literal.classNumber);
      EXPECT_EQ(fast.rankPattern, literal.rankPattern);
      EXPECT_EQ(fast.vectorIndex, literal.vectorIndex);
      EXPECT_EQ(fast.vectorCount, k);
      // Unlike a bare classifyPattern call, which leaves the counter at t!, the literal count ends
      // with it back at 0.
      EXPECT_EQ(literal.leafCounter, 0);
    }
  }
}

TEST(CountPatterns, RowsCountsAndIgnoredTail) {
  const extendedvektor series = randomSeries(1003, 11, 0);
  ClassificationState state;
  countPatterns(state, series, 4, 250);
  ASSERT_EQ(state.classCounts.size(), 24u);
  std::int32_t total = 0;
  for (std::size_t r = 0; r < state.classCounts.size(); ++r) {
    EXPECT_EQ(state.classCounts[r][0], static_cast<std::int32_t>(r + 1));
    total += state.classCounts[r][1];
  }
  EXPECT_EQ(total, 250);
  // The enumeration leaves its buffer as 1..t after every vector.
  LiteralClassificationState literal;
  countPatternsLiteral(literal, series, 4, 250);
  EXPECT_EQ(literal.classCounts, state.classCounts);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(literal.permutationBuffer[static_cast<std::size_t>(i)], i);

  // Values after index k*t do not influence the counts.
  extendedvektor changedTail = series;
  // The 250 vectors of 4 use indices 1..1000, which leaves 1001..1003 as the tail to overwrite.
  for (std::size_t i = 1001; i < changedTail.size(); ++i) changedTail[i] = -1e9L;
  ClassificationState other;
  countPatterns(other, changedTail, 4, 250);
  EXPECT_EQ(other.classCounts, state.classCounts);

  // k = 0: t! rows of count 0, nothing classified.
  countPatterns(state, series, 3, 0);
  // The state still held the 24 rows of t = 4, so this also checks that countPatterns starts over
  // and carries no old rows or counts along.
  ASSERT_EQ(state.classCounts.size(), 6u);
  for (const auto& row : state.classCounts) EXPECT_EQ(row[1], 0);
  EXPECT_EQ(state.vectorIndex, 1);
}

TEST(CountPatterns, IncrementalEqualsFromScratch) {
  const extendedvektor series = randomSeries(20000, 5, 0);
  for (const int t : {2, 5, 8}) {
    ClassificationState incremental;
    // Counting zero vectors first sets the length and the t! empty rows that extendPatterns then
    // adds to.
    countPatterns(incremental, series, t, 0);
    for (std::int32_t n = 1000; n < 20000; n += 250) {
      // The last argument is the new total of vectors, not the number to add. For t = 8 it goes
      // from 125 at n = 1000 to 156 at n = 1250, so 31 vectors are new.
      extendPatterns(incremental, series, n / t);
      ClassificationState scratch;
      countPatterns(scratch, series, t, n / t);
      ASSERT_EQ(incremental.classCounts, scratch.classCounts) << "t = " << t << ", n = " << n;
      ASSERT_EQ(incremental.vectorCount, n / t);
    }
  }
}

TEST(SortWithRanks, AscendingAndStable) {
  // The second column records the input order: the rows with 1 must come out as 2, 5 and those
  // with 3 as 1, 3, which an unstable sort could swap.
  const realmatrix rows = {{3, 1}, {1, 2}, {3, 3}, {2, 4}, {1, 5}};
  const realmatrix sorted = sortWithRanks(rows, 0, 5, 2);
  const realmatrix expected = {{1, 2}, {1, 5}, {2, 4}, {3, 1}, {3, 3}};
  EXPECT_EQ(sorted, expected);
  EXPECT_EQ(sortWithRanks(expected, 0, 5, 2), expected);  // sorted input unchanged
  EXPECT_EQ(sortWithRanks({{4, 1}}, 0, 1, 2), (realmatrix{{4, 1}}));
}

}  // namespace
}  // namespace patterntest
