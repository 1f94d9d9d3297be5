// gasrun's tests of the last run as CSV: t, k, statistic, p, inside,
// pTwoSided, pPermutation.
#pragma once

#include <ostream>

#include "gasrun/run/calculation_run.h"

namespace gasrun::app {

void writeGasrunTestsCsv(std::ostream& out, const RunResult& result);

}  // namespace gasrun::app
