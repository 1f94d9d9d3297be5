// gasrun's panel of independence tests of the last run as CSV, a row per
// test: t, k, statistic, p, inside, pTwoSided, pPermutation.
#pragma once

#include <ostream>

#include "gasrun/run/calculation_run.h"

namespace gasrun::app {

void writeGasrunPanelCsv(std::ostream& out, const RunResult& result);

}  // namespace gasrun::app
