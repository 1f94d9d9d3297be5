// The tests on growing leading parts of the series, n = 1000, 1250, 1500,
// ... while n < valueCount, each on the first n div t vectors, plotted as
// one connected line; and the summary in red below the chart.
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

// Runs the tests for t = state.vectorLength on state.inputSeries, draws the
// chart line and records every test in `result` (tests, testCount,
// outsideCount) as soon as it is done. Reports the phase "Tests" and ends
// with RunCancelled at a test when the observer asks for it.
void runTests(RankstepState& state, platform::Canvas& canvas, const extendedvektor& quantileTable,
              std::string_view separator, platform::RunObserver& observer, RunResult& result);

// Draws the summary in red and sets the font colour back to black. Returns
// the share's text: outsideCount / testCount in the statistic's text form,
// "-" when no test ran.
std::string drawSummary(platform::Canvas& canvas, std::int32_t valueCount, std::int32_t testCount,
                        std::int32_t outsideCount, std::string_view separator);

}  // namespace rankstep
