#include "patterntest/classification.h"

#include <bit>
#include <cstring>
#include <limits>

namespace patterntest {

std::int32_t factorial(std::int32_t n) {
  std::int32_t result = 1;
  for (std::int32_t i = n; i >= 2; --i) result *= i;
  return result;
}

namespace {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::endian::native == std::endian::little,
              "the order keys read the x87 extended format");

// A key that orders like the value, for +0 and the positive normal extended
// values: the biased exponent (15 bits, the sign bit being 0) above the 49
// leading fraction bits (the integer bit is always set). Different keys
// order their values strictly; values that agree in exponent and in those
// bits share a key. False for every other value (negative, subnormal,
// infinite, NaN, or an encoding no arithmetic produces).
bool orderKey(const long double& value, std::uint64_t& key) {
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  std::memcpy(&significand, &value, sizeof significand);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&value) + sizeof significand,
              sizeof signExponent);
  key = (std::uint64_t{signExponent} << 49) | ((significand << 1) >> 15);
  const bool normal = signExponent - 1u < 0x7ffeu && (significand >> 63) != 0;
  return normal || (signExponent == 0 && significand == 0);
}

// The rank of a value counts the smaller values and the equal values at
// earlier positions: exactly where a stable ascending sort puts it.
void rankByComparison(const long double* values, int t, std::int32_t* pattern) {
  for (int i = 0; i < t; ++i) {
    int rank = 0;
    for (int j = 0; j < i; ++j) rank += values[j] <= values[i];
    for (int j = i + 1; j < t; ++j) rank += values[j] < values[i];
    pattern[rank] = i + 1;
  }
}

// n! for n = 0..kMaximumVectorLength.
constexpr std::array<std::int32_t, kMaximumVectorLength + 1> kFactorials = [] {
  std::array<std::int32_t, kMaximumVectorLength + 1> f{};
  f[0] = 1;
  for (int n = 1; n <= kMaximumVectorLength; ++n)
    f[static_cast<std::size_t>(n)] = f[static_cast<std::size_t>(n - 1)] * n;
  return f;
}();

}  // namespace

void rankPatternOf(const long double* values, int t, std::int32_t* pattern) {
  // Usually every value has a key and the keys differ: then no two values
  // are equal, and the ranks count smaller keys, in integer comparisons
  // that read each value once. Equal keys give some rank twice and leave
  // another unused; then, as for values without a key, the values
  // themselves are compared.
  std::uint64_t keys[kMaximumVectorLength];
  bool keyed = true;
  for (int i = 0; i < t; ++i) keyed &= orderKey(values[i], keys[i]);
  if (keyed) {
    std::uint32_t ranksUsed = 0;
    for (int i = 0; i < t; ++i) {
      int rank = 0;
      for (int j = 0; j < t; ++j) rank += keys[j] < keys[i];
      ranksUsed |= 1u << rank;
      pattern[rank] = i + 1;
    }
    if (ranksUsed == (1u << t) - 1) return;
  }
  rankByComparison(values, t, pattern);
}

std::int32_t classOfRankPattern(const std::int32_t* pattern, int t) {
  // The enumeration at depth n rotates entries 1..n left r times (r = 1..n)
  // and recurses on entries 1..n-1, so entry n of every leaf below holds the
  // element that stood at place r before the rotations, and each r before it
  // accounts for (n-1)! leaves. Reading the leaf's entries t, t-1, ..., 2
  // recovers r at every depth; the entries below are then those after place
  // r followed by those before it. Rotating and removing keep the cyclic
  // order of the elements 1..t, so the entries at any depth are the
  // elements not yet read, in cyclic order from the one after the element
  // read last; r counts those between it and the element read now. Bit e-1
  // of `remaining` stands for element e.
  std::uint32_t remaining = (1u << t) - 1;
  // The entries run cyclically from bit `start`: the element read last
  // (no longer counted), or element 1 at first.
  int start = 0;
  std::int32_t leavesBefore = 0;
  for (int n = t; n >= 2; --n) {
    const int wanted = pattern[n - 1] - 1;
    const std::uint32_t below = (1u << wanted) - 1, fromStart = ~((1u << start) - 1);
    const std::uint32_t between = start <= wanted ? fromStart & below : fromStart | below;
    leavesBefore +=
        std::popcount(remaining & between) * kFactorials[static_cast<std::size_t>(n - 1)];
    remaining &= ~(1u << wanted);
    start = wanted;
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
