// rankstep's stepwise independence tests of the last run as CSV, a row per
// test: n, k, statistic, p, inside, pTwoSided, pPermutation (of the
// verdict's test, when drawn).
#pragma once

#include <ostream>

#include "rankstep/run_result.h"

namespace rankstep::app {

void writeRankstepStepwiseCsv(std::ostream& out, const RunResult& result);

}  // namespace rankstep::app
