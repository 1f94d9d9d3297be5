// The classification exactly as first written: a bubble sort of (value,
// position) rows yields the rank pattern, and a recursive enumeration of all
// t! permutations numbers its leaves until one equals the pattern. It costs
// time proportional to t! * t per vector and is kept as the reference that
// defines the class numbering; the counting in classification.h is tested
// against it.
#pragma once

#include <array>
#include <cstdint>

#include "patterntest/classification.h"

namespace patterntest {

using PermutationBuffer = std::array<std::uint8_t, 81>;

// The literal classification's own state: the variables of the counting
// state and the working variables of the sort and the enumeration.
struct LiteralClassificationState {
  std::int32_t vectorLength = 0;            // t, read by the enumeration's leaves
  std::int32_t vectorCount = 0;             // k
  std::int32_t vectorIndex = 0;             // vector being classified, 1..k
  std::int32_t leafCounter = 0;             // leaves visited for the current vector
  std::int32_t classNumber = 0;             // result of the last classification, 1..t!
  PermutationBuffer permutationTemplate{};  // entries 1..t hold 1..t
  PermutationBuffer permutationBuffer{};    // the permutation the enumeration turns
  realmatrix vectorRows;                    // t rows (value, position 1..t)
  realmatrix sortedRows;                    // vectorRows in ascending order of value
  integervektor rankPattern;                // entry r: position of the (r+1)-th smallest value
  ClassCounts classCounts;                  // t! rows (class number, count)
};

// The rows of `matrix` in ascending order of column keyColumn, by a bubble
// sort whose passes always cover all adjacent pairs and which exchanges two
// rows only when the later key is strictly less (a stable sort).
realmatrix sortWithRanks(const realmatrix& matrix, int keyColumn, int rowCount, int columnCount);

// True when entries 1..length of the buffer equal entries 0..length-1 of the
// pattern; always compares every position.
bool patternEquals(const PermutationBuffer& buffer, const integervektor& pattern, int length);

// Rotates entries 1..n of the buffer left by one place.
void rotateLeft(PermutationBuffer& buffer, int n);

// The recursive enumeration at depth n: n times rotate entries 1..n left and
// recurse at depth n-1; at depth 1 count the leaf and, when the buffer
// equals the pattern, take the leaf's number as the class.
void classifyPattern(LiteralClassificationState& state, PermutationBuffer& buffer,
                     const integervektor& pattern, int n, std::int32_t& classNumber);

// countPatterns through the literal enumeration.
void countPatternsLiteral(LiteralClassificationState& state, const extendedvektor& series,
                          std::int32_t t, std::int32_t k);

// The same counting, its results (t, k, the last vector's index, pattern and
// class, the class counts) left in a counting state, for comparisons with
// countPatterns.
void countPatternsLiteral(ClassificationState& state, const extendedvektor& series, std::int32_t t,
                          std::int32_t k);

}  // namespace patterntest
