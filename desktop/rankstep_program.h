// rankstep in the desktop shell: its window Form1, its headless part and its
// JSON report.
#pragma once

#include <string>

#include "desktop/json_writer.h"
#include "desktop/program_main.h"
#include "desktop/run_guard.h"
#include "rankstep/rankstep_state.h"
#include "rankstep/run_result.h"

namespace desktop {

// Form1: the edit field for t (Edit1, change handler edit1Change), the
// button "Berechnen" (Button1, click handler button1Click reading
// `dataPath`) and the label above the field.
FormDescription rankstepForm(rankstep::RankstepState& state, std::string dataPath = "in.txt");

// The report of a run: program, t, valueCount, tests (n, k, statistic,
// statisticText, position, y, inside), testCount, outsideCount, shareText,
// seconds (total), error (the message-box text or null).
void writeRankstepReport(JsonWriter& json, const rankstep::RunResult& result,
                         const RunOutcome& outcome, double seconds);

// The window and the headless mode of rankstep on `state`.
DesktopProgram rankstepProgram(rankstep::RankstepState& state);

}  // namespace desktop
