// The chart with axes fitted to the series (rankstep --fit): the tests' n
// range spans the plot's width, the statistics' range together with the
// acceptance band its height; every point and text stays inside the
// picture, and texts are placed by their measured width so that none
// overlaps another. The fixed-scale chart (chart_frame.h,
// stepwise_independence_tests.h) stays the default.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/run_observer.h"
#include "platform/text_metrics.h"
#include "platform/types.h"
#include "rankstep/rankstep_state.h"
#include "rankstep/run_result.h"

namespace rankstep {

// The window's client area, the picture the chart must stay inside.
inline constexpr int kPictureWidth = 692;
inline constexpr int kPictureHeight = 362;
// The form's controls (the field for t, its label and "Berechnen") stand in
// the rows above this one, across the width: the chart keeps below them.
inline constexpr int kControlsBottom = 33;

// How large a text is drawn: the shell fills these from its font.
using TextMetrics = platform::TextMetrics;

// An estimate on the safe side for a canvas without a font (the draw log):
// wider than a sans-serif font of that size draws the text.
TextMetrics estimatedTextMetrics();

// Draws the fitted chart of a completed run of vector length t on
// valueCount values with the given tests, and below it the summary in red
// (the font colour is black again afterwards). Returns the share's text.
std::string drawFittedChart(platform::Canvas& canvas, std::int32_t t, std::int32_t valueCount,
                            const std::vector<TestPoint>& tests,
                            const extendedvektor& quantileTable, std::string_view separator,
                            const TextMetrics& metrics);

// The tests of a run as runTests computes and records them, without the
// fixed chart's line, then the fitted chart; sets result.shareText. Takes
// the place of runTests and drawSummary in a run with fitted axes (which
// draws no fixed chart frame either).
void runTestsWithFittedChart(RankstepState& state, platform::Canvas& canvas,
                             const extendedvektor& quantileTable, std::string_view separator,
                             platform::RunObserver& observer, RunResult& result,
                             const TextMetrics& metrics);

}  // namespace rankstep
