// The verdict of a run and what a reader should know beside it: the test at
// the largest n decides (one test on the longest prefix, at the 5 % level of
// the band); warnings for ties, too few values and tests left of the red
// line; the result line shown below the drawing and on standard output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "patterntest/warnings.h"
#include "rankstep/run_result.h"

namespace rankstep {

// The fewest values with which a run of vector length t gets a test with
// k >= 5 t! vectors: the first prefix length n = 1000 + 250 m with
// n div t >= 5 t!, plus one (a test never takes the whole series).
std::int32_t valuesNeededFor(std::int32_t t);

// The verdict: the last test of `tests`; none without tests.
std::optional<Verdict> verdictOf(std::int32_t t, const std::vector<TestPoint>& tests);

// outsideCount / testCount; none without tests.
std::optional<long double> shareOf(std::int32_t testCount, std::int32_t outsideCount);

// The warnings of a completed run of vector length t on valueCount values
// with `tied` equal neighbour pairs and the given tests.
std::vector<patterntest::Warning> warningsOf(std::int32_t t, std::int32_t valueCount,
                                             std::int64_t tied, const std::vector<TestPoint>& tests,
                                             std::string_view separator);

// The verdict's German text: "Test auf 218500 von 218568 Werten (t = 3):
// innerhalb des Annahmebereichs, p = 0,41".
std::string verdictText(const Verdict& verdict, std::int32_t valueCount,
                        std::string_view separator);

// The result line of a run: the error with where it lies, or the verdict
// and the warnings, joined by "; ". Empty for a run that reached neither.
std::string resultLine(const RunResult& result, std::string_view separator);

}  // namespace rankstep
