// The verdict of a run and what a reader should know beside it: the test at
// the largest n decides (one test on the longest prefix, two-sided at the
// 5 % level), its p taken from random permutations of its values where the
// chi-square approximation does not hold (equal values, k < 5 t!) or the
// user asks for them; warnings for ties, too few values and tests left of
// the red line; the result line shown below the drawing and on standard
// output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "patterntest/warnings.h"
#include "platform/run_observer.h"
#include "rankstep/rankstep_state.h"
#include "rankstep/run_result.h"

namespace rankstep {

// How the verdict takes its p.
struct VerdictSettings {
  // B; none: B = 9999 where the test's values hold equal values or it has
  // fewer than 5 t! vectors, else none; 0: the chi-square approximation only.
  std::optional<std::int64_t> permutations;
  std::uint64_t seed = 0;  // of the permutations
  int threads = 2;         // cores for the permutations; the result is the same
};

// The fewest values with which a run of vector length t gets a test with
// k >= 5 t! vectors: the first prefix length n = 1000 + 250 m with
// n div t >= 5 t!, plus one (a test never takes the whole series).
std::int32_t valuesNeededFor(std::int32_t t);

// The verdict of the tests of a completed run on state.inputSeries: the
// last test, with its p from the chi-square approximation or from
// permutations of its k t values (phase "Permutationen", B steps, ended by
// RunCancelled when the observer asks for it). None without tests.
std::optional<Verdict> decideVerdict(const RankstepState& state,
                                     const std::vector<TestPoint>& tests,
                                     const VerdictSettings& settings,
                                     platform::RunObserver& observer);

// outsideCount / testCount; none without tests.
std::optional<long double> shareOf(std::int32_t testCount, std::int32_t outsideCount);

// The warnings of a completed run of vector length t on valueCount values
// with `tied` equal neighbour pairs and the given tests, whose verdict rests
// on permutations or not.
std::vector<patterntest::Warning> warningsOf(std::int32_t t, std::int32_t valueCount,
                                             std::int64_t tied, const std::vector<TestPoint>& tests,
                                             bool permutationReference, std::string_view separator);

// The verdict and the warnings of a run whose tests are done.
void judgeRun(const RankstepState& state, const VerdictSettings& settings,
              platform::RunObserver& observer, std::string_view separator, RunResult& result);

// The verdict's German text: "Test auf 218500 von 218568 Werten (t = 3,
// Chi-Quadrat-Näherung): innerhalb des Annahmebereichs, p = 0,41", and
// where the drawn band reads the statistic otherwise, why.
std::string verdictText(const Verdict& verdict, std::int32_t valueCount,
                        std::string_view separator);

// The result line of a run: the error with where it lies, or the warnings
// that change the verdict's reading, the verdict, and the other warnings,
// joined by "; ". Empty for a run that reached neither.
std::string resultLine(const RunResult& result, std::string_view separator);

}  // namespace rankstep
