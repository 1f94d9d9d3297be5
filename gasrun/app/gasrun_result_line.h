// gasrun's result line below the window's drawing, from the last run's
// result: collisions and reflections, then the run's summary (the panel's
// verdict and the warnings); or how the run ended.
#pragma once

#include <string>

#include "gasrun/run/calculation_run.h"
#include "shell/run_guard.h"

namespace gasrun::app {

std::string gasrunResultLine(const RunResult& result, const shell::RunOutcome& outcome);

}  // namespace gasrun::app
