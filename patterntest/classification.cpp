#include "patterntest/classification.h"

namespace patterntest {

std::int32_t factorial(std::int32_t n) {
  std::int32_t result = 1;
  for (std::int32_t i = n; i >= 2; --i) result *= i;
  return result;
}

void rankPatternOf(const long double* values, int t, std::int32_t* pattern) {
  // The rank of a value counts the smaller values and the equal values at
  // earlier positions: exactly where a stable ascending sort puts it.
  for (int i = 0; i < t; ++i) {
    int rank = 0;
    for (int j = 0; j < i; ++j) rank += values[j] <= values[i];
    for (int j = i + 1; j < t; ++j) rank += values[j] < values[i];
    pattern[rank] = i + 1;
  }
}

std::int32_t classOfRankPattern(const std::int32_t* pattern, int t) {
  // The enumeration at depth n rotates entries 1..n left r times (r = 1..n)
  // and recurses on entries 1..n-1, so entry n of every leaf below holds the
  // element that stood at place r before the rotations, and each r before it
  // accounts for (n-1)! leaves. Reading the leaf's entries t, t-1, ..., 2
  // recovers r at every depth; the remaining entries are those after place
  // r followed by those before it.
  std::uint8_t entries[kMaximumVectorLength];
  std::uint8_t rotated[kMaximumVectorLength];
  for (int i = 0; i < t; ++i) entries[i] = static_cast<std::uint8_t>(i + 1);
  std::int32_t leavesBefore = 0;
  std::int32_t block = factorial(t - 1);
  for (int n = t; n >= 2; --n) {
    const auto wanted = static_cast<std::uint8_t>(pattern[n - 1]);
    int r = 0;
    while (entries[r] != wanted) ++r;
    leavesBefore += r * block;
    int m = 0;
    for (int i = r + 1; i < n; ++i) rotated[m++] = entries[i];
    for (int i = 0; i < r; ++i) rotated[m++] = entries[i];
    for (int i = 0; i < n - 1; ++i) entries[i] = rotated[i];
    block /= (n - 1);
  }
  return leavesBefore + 1;
}

namespace {

void classifyVectors(ClassificationState& state, const extendedvektor& series, std::int32_t from,
                     std::int32_t to) {
  const std::int32_t t = state.vectorLength;
  state.rankPattern.resize(static_cast<std::size_t>(t));
  std::int32_t* pattern = state.rankPattern.data();
  for (state.vectorIndex = from; state.vectorIndex <= to; ++state.vectorIndex) {
    const long double* values =
        series.data() +
        static_cast<std::size_t>(state.vectorIndex - 1) * static_cast<std::size_t>(t) + 1;
    rankPatternOf(values, t, pattern);
    state.classNumber = classOfRankPattern(pattern, t);
    ++state.classCounts[static_cast<std::size_t>(state.classNumber - 1)][1];
  }
}

}  // namespace

void countPatterns(ClassificationState& state, const extendedvektor& series, std::int32_t t,
                   std::int32_t k) {
  state.vectorLength = t;
  const std::int32_t classes = factorial(t);
  state.classCounts.resize(static_cast<std::size_t>(classes));
  for (std::int32_t r = 0; r < classes; ++r)
    state.classCounts[static_cast<std::size_t>(r)] = {r + 1, 0};
  state.vectorCount = 0;
  extendPatterns(state, series, k);
}

void extendPatterns(ClassificationState& state, const extendedvektor& series, std::int32_t k) {
  classifyVectors(state, series, state.vectorCount + 1, k);
  state.vectorCount = k;
}

}  // namespace patterntest
