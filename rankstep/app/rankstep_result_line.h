// rankstep's result line below the window's drawing: the line the last run
// made (its verdict and warnings), or how the run ended.
#pragma once

#include <string>

#include "rankstep/run_result.h"
#include "shell/run_guard.h"

namespace rankstep::app {

std::string rankstepResultLine(const RunResult& result, const shell::RunOutcome& outcome);

}  // namespace rankstep::app
