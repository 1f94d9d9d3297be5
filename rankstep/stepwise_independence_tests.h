// The independence tests on growing leading parts of the series, n =
// 1000, 1250, 1500, ... while n < valueCount, each on the first n div t
// vectors, plotted as one connected line; and the summary in red below
// the chart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "platform/run_observer.h"
#include "platform/types.h"
#include "rankstep/rankstep_state.h"
#include "rankstep/run_result.h"

namespace rankstep {

inline constexpr std::int32_t kFirstPrefixLength = 1000;
inline constexpr std::int32_t kPrefixStep = 250;

// The number of tests a series of valueCount values gets.
std::int64_t testCountFor(std::int32_t valueCount);

// The test on the first n values (k = n div t vectors) of state.inputSeries
// for t = state.vectorLength. The classification's counts grow from the
// previous test's: the test at the first prefix length starts them afresh,
// every later test must follow the one before.
TestPoint computeTestPoint(RankstepState& state, std::int32_t n,
                           const extendedvektor& quantileTable, std::string_view separator);

// Draws a test's point of the chart line: the first test moves the pen to
// it on the vertical axis, every later one draws a line to it.
void drawTestPoint(platform::Canvas& canvas, const TestPoint& point);

// Runs the tests for t = state.vectorLength on state.inputSeries; each test
// is computed, its point drawn at once (the line grows as the tests go) and
// recorded in `result` (tests, testCount, outsideCount). Before the tests it
// records the equal neighbours of the series, after them the share (the
// verdict and the warnings follow in judgeRun). Reports the phase "Tests"
// and ends with RunCancelled at a test when the observer asks for it.
void runTests(RankstepState& state, platform::Canvas& canvas, const extendedvektor& quantileTable,
              std::string_view separator, platform::RunObserver& observer, RunResult& result);

// The share's text: outsideCount / testCount in the statistic's text form,
// "-" when no test ran.
std::string shareTextOf(std::int32_t testCount, std::int32_t outsideCount,
                        std::string_view separator);

// Draws the summary in red and sets the font colour back to black. Returns
// the share's text.
std::string drawSummary(platform::Canvas& canvas, std::int32_t valueCount, std::int32_t testCount,
                        std::int32_t outsideCount, std::string_view separator);

}  // namespace rankstep
