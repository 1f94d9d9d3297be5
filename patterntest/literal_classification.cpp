/*
 * Counts ordinal patterns the slow way, by sorting each vector and searching for its pattern among
 * all permutations. countPatternsLiteral copies a vector into (value, position) rows,
 * sortWithRanks orders them, and the position column becomes the rank pattern. classifyPattern
 * then walks every permutation and keeps the number of the matching leaf, which selects the count
 * to raise. The leaf counter is shared through the state and must be 0 when the walk for a vector
 * starts.
 */
#include "patterntest/literal_classification.h"

#include <cmath>
#include <utility>

namespace patterntest {

realmatrix sortWithRanks(const realmatrix& matrix, int keyColumn, int rowCount, int columnCount) {
  extendedvektor swap(static_cast<std::size_t>(columnCount));
  realmatrix rows = matrix;
  const auto key = static_cast<std::size_t>(keyColumn);
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int i = 0; i <= rowCount - 2; ++i) {
      auto& upper = rows[static_cast<std::size_t>(i)];
      auto& lower = rows[static_cast<std::size_t>(i) + 1];
      // Strictly less: with <=, two equal rows would change places in every pass and the loop
      // would not end.
      if (lower[key] < upper[key]) {
        for (std::size_t j = 0; j < static_cast<std::size_t>(columnCount); ++j) {
          swap[j] = upper[j];
          upper[j] = lower[j];
          lower[j] = swap[j];
        }
        exchanged = true;
      }
    }
  }
  return rows;
}

bool patternEquals(const PermutationBuffer& buffer, const integervektor& pattern, int length) {
  integervektor copy(static_cast<std::size_t>(length));
  // The buffer counts from 1 and the pattern from 0, hence the shift.
  for (int i = 1; i <= length; ++i)
    copy[static_cast<std::size_t>(i - 1)] = buffer[static_cast<std::size_t>(i)];
  int equal = 0;
  for (int r = 0; r < length; ++r)
    if (pattern[static_cast<std::size_t>(r)] == copy[static_cast<std::size_t>(r)]) ++equal;
  return equal == length;
}

// With n = 3, 1 2 3 becomes 2 3 1; n = 1 leaves the buffer as it is.
void rotateLeft(PermutationBuffer& buffer, int n) {
  const std::uint8_t first = buffer[1];
  for (int i = 1; i < n; ++i)
    buffer[static_cast<std::size_t>(i)] = buffer[static_cast<std::size_t>(i) + 1];
  buffer[static_cast<std::size_t>(n)] = first;
}

void classifyPattern(LiteralClassificationState& state, PermutationBuffer& buffer,
                     const integervektor& pattern, int n, std::int32_t& classNumber) {
  if (n == 1) {
    ++state.leafCounter;
    if (patternEquals(buffer, pattern, state.vectorLength)) classNumber = state.leafCounter;
    return;
  }
  // n rotations bring entries 1..n back to where they began, so each caller finds its order
  // intact. For t = 3 the leaves are 321, 231, 132, 312, 213, 123. The walk goes on after a match,
  // but no second leaf can match.
  for (int i = 0; i < n; ++i) {
    rotateLeft(buffer, n);
    classifyPattern(state, buffer, pattern, n - 1, classNumber);
  }
}

void countPatternsLiteral(LiteralClassificationState& state, const extendedvektor& series,
                          std::int32_t t, std::int32_t k) {
  state.vectorLength = t;
  state.vectorCount = k;
  for (std::int32_t i = 1; i <= t; ++i)
    state.permutationTemplate[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const std::int32_t classes = factorial(t);
  state.classCounts.resize(static_cast<std::size_t>(classes));
  // resize keeps the rows of an earlier count, so every row is set again.
  for (std::int32_t r = 0; r < classes; ++r)
    state.classCounts[static_cast<std::size_t>(r)] = {r + 1, 0};
  state.vectorIndex = 1;
  state.leafCounter = 0;
  const auto rows = static_cast<std::size_t>(t);
  while (state.vectorIndex <= k) {
    state.vectorRows.assign(rows, extendedvektor(2));
    for (std::size_t r = 0; r < rows; ++r) {
      // Entry 0 of the series is skipped: with t = 3, vector 2 starts at index 1 * 3 + 0 + 1 = 4.
      state.vectorRows[r][0] =
          series[static_cast<std::size_t>(state.vectorIndex - 1) * rows + r + 1];
      state.vectorRows[r][1] = static_cast<long double>(r + 1);
    }
    state.sortedRows = sortWithRanks(state.vectorRows, 0, t, 2);
    state.rankPattern.resize(rows);
    for (std::size_t r = 0; r < rows; ++r)
      state.rankPattern[r] = static_cast<std::int32_t>(std::lround(state.sortedRows[r][1]));
    for (std::int32_t i = 1; i <= t; ++i)
      state.permutationBuffer[static_cast<std::size_t>(i)] =
          state.permutationTemplate[static_cast<std::size_t>(i)];
    classifyPattern(state, state.permutationBuffer, state.rankPattern, t, state.classNumber);
    ++state.classCounts[static_cast<std::size_t>(state.classNumber - 1)][1];
    // Otherwise the next vector's leaves would be numbered from t! + 1, past the last row of
    // classCounts.
    state.leafCounter = 0;
    ++state.vectorIndex;
  }
}

void countPatternsLiteral(ClassificationState& state, const extendedvektor& series, std::int32_t t,
                          std::int32_t k) {
  LiteralClassificationState literal;
  countPatternsLiteral(literal, series, t, k);
  state.vectorLength = literal.vectorLength;
  state.vectorCount = literal.vectorCount;
  // Arrives as k + 1, where the loop stopped, just as countPatterns leaves it.
  state.vectorIndex = literal.vectorIndex;
  state.classNumber = literal.classNumber;
  state.rankPattern = std::move(literal.rankPattern);
  state.classCounts = std::move(literal.classCounts);
}

}  // namespace patterntest
