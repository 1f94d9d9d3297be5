/*
 * Measures how far class counts lie from an even spread and places the result against a fixed
 * band. chiSquareStatistic gives the statistic, which bandPosition scales and inAcceptanceBand
 * judges, both reading the table from buildQuantileTable. These two need t in 2..9 and do not
 * check it.
 */
#include "patterntest/chi_square.h"

#include <vector>

namespace patterntest {

extendedvektor buildQuantileTable() {
  extendedvektor table(17, 0.0L);
  const long double lower[] = {0.001L,   0.831L,    11.689L,    90.7L,
                               646.588L, 4842.241L, 39762.433L, 361209.28L};
  const long double upper[] = {5.024L, 12.832L,   38.076L,    151.084L,
                               795.2L, 5235.759L, 40875.567L, 364548.72L};
  // t = 2 fills entries 1 and 9, t = 9 entries 8 and 16, so the two halves do not overlap.
  for (int t = 2; t <= 9; ++t) {
    table[static_cast<std::size_t>(t) - 1] = lower[t - 2];
    table[static_cast<std::size_t>(t) + 7] = upper[t - 2];
  }
  return table;
}

long double chiSquareStatistic(const ClassCounts& classCounts, std::int32_t t, std::int32_t k) {
  const std::int32_t classes = factorial(t);
  // Converted before dividing, because k / t! need not be whole: 33 vectors in 6 classes give 5.5.
  // k must be positive, since e divides every term.
  const long double e = static_cast<long double>(k) / static_cast<long double>(classes);
  // Each term depends only on its count, and most classes share a handful of
  // small counts, so the terms of small counts are computed once; the sum is
  // still taken term by term in class order.
  constexpr std::int32_t kCachedCounts = 256;
  std::vector<long double> cachedTerm;
  std::vector<bool> cached;
  // Used from t = 6 on (720 classes); 5! = 120 stays below the limit and leaves both vectors
  // empty, which the loop reads as no cache.
  if (classes > kCachedCounts) {
    cachedTerm.assign(kCachedCounts, 0.0L);
    cached.assign(kCachedCounts, false);
  }
  long double s = 0.0L;
  for (std::int32_t r = 0; r < classes; ++r) {
    const std::int32_t c = classCounts[static_cast<std::size_t>(r)][1];
    long double term;
    if (!cached.empty() && c >= 0 && c < kCachedCounts && cached[static_cast<std::size_t>(c)]) {
      term = cachedTerm[static_cast<std::size_t>(c)];
    } else {
      const long double difference = static_cast<long double>(c) - e;
      const long double d = difference * difference;
      term = d / e;
      if (!cached.empty() && c >= 0 && c < kCachedCounts) {
        cachedTerm[static_cast<std::size_t>(c)] = term;
        cached[static_cast<std::size_t>(c)] = true;
      }
    }
    s = s + term;
  }
  return s;
}

long double bandPosition(long double statistic, std::int32_t t,
                         const extendedvektor& quantileTable) {
  const long double low = quantileTable[static_cast<std::size_t>(t) - 1];
  const long double high = quantileTable[static_cast<std::size_t>(t) + 7];
  // For t = 2, S = 1.6 gives 1.599 * 50 / 5.023, about 15.9. A statistic outside the band gives a
  // value below 0 or above 50; nothing is clamped.
  return ((statistic - low) * 50.0L) / (high - low);
}

bool inAcceptanceBand(long double statistic, std::int32_t t, const extendedvektor& quantileTable) {
  const long double low = quantileTable[static_cast<std::size_t>(t) - 1];
  const long double high = quantileTable[static_cast<std::size_t>(t) + 7];
  return low <= statistic && statistic <= high;
}

}  // namespace patterntest
