// rankstep's JSON report of a run: program, t, input (path, column {number,
// name}, delimiter, decimalComma, header, skippedMissing), valueCount, tests (n, k,
// statistic, statisticText, position, y, inside, p, pTwoSided), testCount,
// outsideCount, shareText, share, equalNeighbours, verdict (n, t,
// statistic, p, method, pChiSquare, pPermutation, permutations,
// permutationsDrawn, seed, inside, side, insideBand), warnings, seconds
// (total), error (the message-box text or null), errorDetail, cancelled.
#pragma once

#include "rankstep/run_result.h"
#include "shell/json_writer.h"
#include "shell/run_guard.h"

namespace rankstep::app {

void writeRankstepReport(shell::JsonWriter& json, const RunResult& result,
                         const shell::RunOutcome& outcome);

}  // namespace rankstep::app
