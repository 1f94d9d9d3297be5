// Ordinal-pattern classification: a series is cut into consecutive vectors
// of length t (values (j-1)t+1 .. jt for vector j), and each vector goes into
// one of t! classes by its rank pattern. The classes are numbered in the
// visiting order of a fixed recursive enumeration of permutations (see
// literal_classification.h); class 1 is the strictly falling pattern t..1,
// class t! the pattern 1..t of a vector that never falls.
//
// The counting here computes the class number straight from the rank
// pattern, a bit set of the elements not yet placed, and extends counts
// incrementally; the literal
// enumeration is kept as the reference it is tested against.
#pragma once

#include <array>
#include <cstdint>

#include "platform/types.h"

namespace patterntest {

// Largest vector length the classification supports (t! fits 32 bits).
inline constexpr int kMaximumVectorLength = 12;

// One row of the class counts: entry 0 the class number, entry 1 the count.
using ClassCountRow = std::array<std::int32_t, 2>;
using ClassCounts = std::vector<ClassCountRow>;

// The classification's state, one per program instance. It keeps its values
// from one test, and one run, to the next.
struct ClassificationState {
  std::int32_t vectorLength = 0;  // t of the running test
  std::int32_t vectorCount = 0;   // k, vectors classified by the running test
  std::int32_t vectorIndex = 0;   // vector being classified, 1..k
  std::int32_t classNumber = 0;   // result of the last classification, 1..t!
  integervektor rankPattern;      // entry r: position 1..t of the (r+1)-th smallest value
  ClassCounts classCounts;        // t! rows (class number, count)
};

// n! in 32-bit arithmetic, multiplied downwards from n; 1 for 0 and 1.
std::int32_t factorial(std::int32_t n);

// The rank pattern of values[0..t-1]: pattern[r] = position (1-based) of the
// (r+1)-th smallest value, equal values in order of position.
void rankPatternOf(const long double* values, int t, std::int32_t* pattern);

// The class number (1..t!) of a rank pattern, in the enumeration's order.
std::int32_t classOfRankPattern(const std::int32_t* pattern, int t);

// Counts the classes of vectors 1..k of `series` (values from index 1) for
// vector length t, from scratch. Leaves the counts in state.classCounts.
void countPatterns(ClassificationState& state, const extendedvektor& series, std::int32_t t,
                   std::int32_t k);

// Extends the counts of the running test (same t, same series) from its
// state.vectorCount vectors to k >= state.vectorCount vectors. Gives the
// counts that countPatterns(series, t, k) gives.
void extendPatterns(ClassificationState& state, const extendedvektor& series, std::int32_t k);

}  // namespace patterntest
