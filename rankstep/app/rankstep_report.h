// rankstep's JSON report of a run: program, t, valueCount, tests (n, k,
// statistic, statisticText, position, y, inside), testCount, outsideCount,
// shareText, seconds (total), error (the message-box text or null).
#pragma once

#include "rankstep/run_result.h"
#include "shell/json_writer.h"
#include "shell/run_guard.h"

namespace rankstep::app {

void writeRankstepReport(shell::JsonWriter& json, const RunResult& result,
                         const shell::RunOutcome& outcome);

}  // namespace rankstep::app
