// The panel of permutation tests of independence: one column for each
// vector length t = 2..9 with the number of classes and the acceptance band
// between the tabulated quantiles, and for every t the series is long
// enough for (k = n div t >= 5 t!), a marker of the statistic's position in
// the band and its value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "patterntest/classification.h"
#include "platform/canvas.h"
#include "platform/run_observer.h"
#include "platform/types.h"

namespace gasrun {

struct PanelTest {
  std::int32_t t = 0;
  std::int32_t k = 0;
  long double statistic = 0.0L;
  std::string statisticText;
  long double position = 0.0L;
  bool inside = false;
};

// Draws the panel for the series intervals[1..n] (also the chart's and the
// table's 14-point headings) and returns the tests it ran.
std::vector<PanelTest> drawTestPanel(platform::Canvas& canvas,
                                     patterntest::ClassificationState& classification,
                                     const extendedvektor& intervals, std::int32_t n,
                                     const std::string& separator, platform::RunObserver& observer);

}  // namespace gasrun
