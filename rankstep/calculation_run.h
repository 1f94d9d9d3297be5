// The handlers of the program's window: Edit1's change handler and the
// calculation run of the button "Berechnen". The window and the headless
// runner call the same functions.
#pragma once

#include <string>

#include "platform/canvas.h"
#include "platform/run_observer.h"
#include "rankstep/rankstep_state.h"
#include "rankstep/run_result.h"
#include "rankstep/vector_length.h"

namespace rankstep {

// What a run takes from its shell besides the state.
struct RunEnvironment {
  std::string decimalSeparator = ".";  // the user's locale's, for texts in and out
  std::string dataPath = "in.txt";     // relative to the working directory
  platform::RunObserver& observer = platform::silentObserver();
};

// The run: clear the window, determine t, build the quantile table, draw the
// chart frame, read the data file, run the tests with the chart line, draw
// the summary.
//
// An error ends the run at the failing step: platform::UserError (and
// platform::RunCancelled) propagate to the shell, which shows the message;
// what was drawn stays, and the state keeps the values it had reached. When
// `result` is given it is reset and then filled as the run goes; on a
// UserError it also receives the message-box text.
void button1Click(RankstepState& state, platform::Canvas& canvas, const RunEnvironment& environment,
                  RunResult* result = nullptr);

}  // namespace rankstep
