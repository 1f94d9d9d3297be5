// What a run reached, for the headless report. The run fills it step by
// step, so after an error it holds everything up to the failing step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "patterntest/verdict_text.h"
#include "patterntest/warnings.h"
#include "platform/user_error.h"

namespace rankstep {

struct TestPoint {
  std::int32_t n = 0;  // values taken into account
  std::int32_t k = 0;  // vectors classified, n div t
  long double statistic = 0;
  std::string statisticText;  // as the window would show it
  long double position = 0;   // in the acceptance band, 0 and 50 at its edges
  int y = 0;                  // the point's pixel row
  bool inside = false;        // inside the drawn band
  double p = 0;               // P(chi-square with t! - 1 degrees of freedom >= statistic)
  double pTwoSided = 0;       // 2 min(P(X >= S), P(X <= S)), at most 1
};

// The test at the largest n, which decides the run, with the reference its
// p is taken from: B random permutations of its values where the series
// has equal values or too few vectors for the chi-square approximation, or
// when the user asks for them; else the chi-square approximation.
struct Verdict {
  std::int32_t n = 0;
  std::int32_t t = 0;
  std::int32_t k = 0;
  long double statistic = 0;
  double p = 0;                        // the two-sided p the verdict rests on
  double pChiSquare = 0;               // two-sided, from the chi-square approximation
  std::optional<double> pPermutation;  // two-sided, when permutations were drawn
  std::int64_t permutations = 0;       // B; 0 without permutations
  std::int64_t permutationsDrawn = 0;  // B, or fewer after a sequential stop
  std::optional<std::uint64_t> seed;   // of the permutations
  bool tied = false;                   // the test's values hold equal values
  bool fewVectors = false;             // k < 5 t!
  bool inside = false;                 // p >= 0.05
  bool below = false;                  // outside because the statistic is too small: too regular
  patterntest::BandPlace bandPlace = patterntest::BandPlace::inside;  // where the band puts it
};

// How the data file was read: the path, and for a table's column what the
// reader was asked and found.
struct InputFacts {
  std::string path;
  std::optional<std::int32_t> columnNumber;  // a table's column, 1-based
  std::optional<std::string> columnName;     // its header cell (or the name asked)
  std::optional<std::string> delimiter;      // "tab", ";", ",", "space"
  bool decimalComma = false;
  bool header = false;
  std::int64_t skippedMissing = 0;
};

struct RunResult {
  std::optional<std::int32_t> t;           // once the vector length is known
  std::optional<InputFacts> input;         // what the run was asked to read, then what it found
  std::optional<std::int32_t> valueCount;  // once the data file is read
  std::optional<std::int64_t> equalNeighbours;  // i with x_i = x_(i+1), once the file is read
  std::vector<TestPoint> tests;
  std::int32_t testCount = 0;
  std::int32_t outsideCount = 0;
  std::optional<long double> share;            // outsideCount / testCount once the tests are done
  std::optional<Verdict> verdict;              // once the tests are done, when there was one
  std::vector<patterntest::Warning> warnings;  // once the tests are done
  std::optional<std::string> shareText;        // once the summary is drawn ("-" without tests)
  std::optional<std::string> error;  // the message of an error that ended the run, as thrown
  std::optional<platform::ErrorDetail> errorDetail;  // where in the data file the error lies
  // The verdict and warnings, or the error with where it lies, as the line
  // below the drawing and on standard output shows them.
  std::string resultLine;
};

}  // namespace rankstep
