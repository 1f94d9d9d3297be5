// The handlers of the program's window: Edit1's change handler and the
// calculation run of the button "Berechnen". The window and the headless
// runner call the same functions.
#pragma once

#include <string>

#include "platform/canvas.h"
#include "platform/run_observer.h"
#include "platform/run_request.h"
#include "rankstep/rankstep_state.h"
#include "rankstep/run_result.h"
#include "rankstep/vector_length.h"

namespace rankstep {

// The run: clear the window, determine t, build the quantile table, draw the
// chart frame, read the data file, run the tests with the chart line, draw
// the summary.
//
// An error ends the run at the failing step: platform::UserError (and
// platform::RunCancelled) propagate to the shell, which shows the message;
// what was drawn stays, and the state keeps the values it had reached. When
// `result` is given it is reset and then filled as the run goes; on a
// UserError it also receives the message as thrown. The data file is the
// request's dataPath, read as the request's table says; the request's seed (else one from the
// clock) and permutations fix the permutations of the verdict's p.
//
// With `fitted`, the chart's axes are fitted to the tests (fitted_chart.h)
// instead of the fixed frame, drawn once the tests are done, with the
// request's text metrics (estimated when it has none).
void button1Click(RankstepState& state, platform::Canvas& canvas,
                  const platform::RunRequest& request, RunResult* result = nullptr,
                  bool fitted = false);

// Draws the chart of a completed run again from what `result` recorded,
// with fixed or fitted axes: the drawing a run on the same t and series
// makes with that choice, without reading the file or testing again (the
// window's "Ansicht" redraws at once). Returns false, drawing nothing, when
// the run did not complete (an error, a stop, no run yet).
bool redrawChart(platform::Canvas& canvas, const RunResult& result,
                 const platform::RunRequest& request, bool fitted);

}  // namespace rankstep
