// The chart frame every run draws before it reads the data file: the
// acceptance band between the two quantiles, the axes with their ticks, the
// red line from which on each test has k > 5 t! vectors, and the texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/canvas.h"
#include "platform/types.h"

namespace rankstep {

// The x of the red line: the data count n = 5 t! t on the axis of 250 data
// to a pixel, (5 t! t) div 250 + 49.
std::int32_t redLineX(std::int32_t t);

// Draws the frame for vector length t (2..9) with the quantiles of
// quantileTable; number texts take the decimal separator. Leaves the pen
// black and the font at 8 points.
void drawChartFrame(platform::Canvas& canvas, std::int32_t t, const extendedvektor& quantileTable,
                    std::string_view separator);

}  // namespace rankstep
