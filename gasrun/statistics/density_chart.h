// The density chart (the exponential density with the estimated rate beside
// the kernel density estimate, with scaled axes, legend and rate label) and
// the table of collisions and reflections.
#pragma once

#include <cstdint>
#include <string>

#include "platform/canvas.h"
#include "platform/types.h"

namespace gasrun {

// The headings of the chart and of the event table, in the current font
// size. The window draws them at 14 points in one step with the test
// panel's heading (see drawTestPanel).
void drawDensityChartHeading(platform::Canvas& canvas);
void drawEventTableHeading(platform::Canvas& canvas);
void drawChartAndTableHeadings(platform::Canvas& canvas);

// The message of a run whose largest interval or rate is not a positive
// number (possible only with negative time steps): the axes cannot be scaled.
inline constexpr const char* nonPositiveScaleMessage =
    "Das größte Zeitintervall oder die geschätzte Rate ist nicht positiv; die Dichte kann nicht "
    "dargestellt werden";

// The mantissa of the tick step for x > 0: 0.2 for a leading digit 1, 0.5
// for 2 to 4, 1 for 5 to 9.
long double tickStep(long double x);

// e with 1 <= x * 10^-e < 10, found by the same scaling steps as tickStep.
std::int32_t decadeExponent(long double x);

// Draws the chart for the series intervals[1..K] with rate lambda, largest
// interval m and dx = m / 400 (lambda > 0, m > 0; otherwise UserError
// nonPositiveScaleMessage). Ends with UserError on a
// floating-point failure. With twoCores the kernel estimates are computed
// on two threads where the machine has a second core; the drawing is the
// same.
void drawDensityChart(platform::Canvas& canvas, const extendedvektor& intervals, std::int32_t K,
                      long double lambda, long double m, long double dx,
                      const std::string& separator, bool twoCores = true);

// Draws the table of K collisions and N - K reflections among N events.
void drawEventTable(platform::Canvas& canvas, std::int32_t K, std::int32_t N,
                    const std::string& separator);

}  // namespace gasrun
