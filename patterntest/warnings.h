// What a reader of a test's result should know beside the verdict, shared by
// both programs: warnings with their German texts, and the texts of a
// p-value and of the tie count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace patterntest {

enum class WarningKind {
  // Equal neighbouring values: the test assumes continuous values, and the
  // rank pattern counts a tie as a rise. count: tied neighbour pairs,
  // total: neighbour pairs.
  equalNeighbours,
  // Too few values for any test, or for a test with k >= 5 t!. count: the
  // values at hand, total: the values needed.
  tooFewValues,
  // Tests with k < 5 t! (left of the red line) counted in the share.
  // count: those tests, total: all tests.
  testsLeftOfRedLine,
  // The last line of an interval file is cut (a program ended while it
  // appended a run), and its value was left out. count: the characters the
  // line has, total: those of a whole line.
  cutLine,
  // A file whose lines all hold the same number of values, two or more,
  // read as one series row by row: a table's columns interleaved. count:
  // the values of a line, total: the values read.
  columns,
  // Missing cells of a table's column, skipped. count: those cells, total:
  // the cells of the column.
  missing,
};

struct Warning {
  WarningKind kind = WarningKind::equalNeighbours;
  std::int64_t count = 0;
  std::int64_t total = 0;
  std::string text;  // German, as the result line shows it
};

// The kind's name in the report: "equalNeighbours", "tooFewValues",
// "testsLeftOfRedLine", "cutLine", "columns", "missing".
const char* warningKindName(WarningKind kind);

// How many i in 1..count-1 have series[i] == series[i+1].
std::int64_t equalNeighbours(const extendedvektor& series, std::int32_t count);

// The warning for `tied` equal pairs among `pairs` neighbour pairs (tied > 0),
// for a verdict from the chi-square approximation, which assumes continuous
// values, or from permutations, which take the ties into account.
Warning equalNeighboursWarning(std::int64_t tied, std::int64_t pairs, std::string_view separator,
                               bool permutationReference = false);

// "p = 0,41", "p = 0,0012", "p < 0,0001": two significant digits, and a
// bound below 0.0001; "p < 0,05" for a p below 0.05 that would round to it.
std::string pValueText(double p, std::string_view separator);

// A percentage with up to three significant digits: "1,23 %".
std::string percentText(long double share, std::string_view separator);

// "t = 3", "t = 3 und 5", "t = 2, 3 und 5".
std::string listOfT(const std::vector<std::int32_t>& ts);

// Whether a warning changes how the verdict reads; such a warning stands
// before the verdict in the result line, the others after it.
bool changesReading(WarningKind kind);

}  // namespace patterntest
