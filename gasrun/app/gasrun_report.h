// gasrun's JSON report of a run: program, temperature, eventCount, seed,
// collisions, reflections, lambda, maxInterval, tests (t, k, statistic,
// statisticText, position, inside, p, pTwoSided, pPermutation,
// permutationsDrawn), verdict (outside, smallestP, method, permutations,
// holm, familyInside), equalNeighbours, warnings, seconds (simulation,
// statistics, total), error (the message-box text or null), errorDetail,
// cancelled, backup (the name under which the earlier contents of out.txt
// were kept at start, or null).
#pragma once

#include <optional>
#include <string>

#include "gasrun/run/calculation_run.h"
#include "shell/json_writer.h"
#include "shell/run_guard.h"

namespace gasrun::app {

void writeGasrunReport(shell::JsonWriter& json, const RunResult& result,
                       const shell::RunOutcome& outcome,
                       const std::optional<std::string>& backup = std::nullopt);

}  // namespace gasrun::app
