// rankstep's result line below the window's drawing, from the last run's
// result: the values read, t, the tests and how many lay outside the band.
#pragma once

#include <string>

#include "rankstep/run_result.h"
#include "shell/run_guard.h"

namespace rankstep::app {

std::string rankstepResultLine(const RunResult& result, const shell::RunOutcome& outcome);

}  // namespace rankstep::app
