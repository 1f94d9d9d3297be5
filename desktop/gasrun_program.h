// gasrun in the desktop shell: its window Form1, its headless part, its JSON
// report, and the interval file it creates at start.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "desktop/json_writer.h"
#include "desktop/program_main.h"
#include "desktop/run_guard.h"
#include "gasrun/calculation_run.h"
#include "gasrun/gasrun_state.h"
#include "platform/interval_file.h"
#include "platform/uniform_generator.h"

namespace desktop {

// Everything gasrun keeps from program start to program end.
struct GasrunProgramState {
  gasrun::GasrunState state;
  std::unique_ptr<platform::IntervalFile> intervalFile;  // "out.txt", open from start to end
  platform::UniformGenerator random;
  gasrun::RunResult result;  // of the last run
  // Seeds the window's runs instead of the clock, for tests that compare a
  // window run with a direct one. The window itself never sets it.
  std::optional<std::uint64_t> windowSeed;
};

// Creates "out.txt" empty in the working directory. Throws UserError when
// it cannot be created.
void openIntervalFile(GasrunProgramState& program, const std::string& path = "out.txt");

// Form1: the temperature (Edit1) and event count (Edit2) fields with their
// change handlers, the labels, and the button "Berechnen" (Button1).
FormDescription gasrunForm(GasrunProgramState& program);

// The report of a run: program, temperature, eventCount, seed, collisions,
// reflections, lambda, maxInterval, tests (t, k, statistic, statisticText,
// position, inside), seconds (simulation, statistics, total), error.
void writeGasrunReport(JsonWriter& json, const gasrun::RunResult& result,
                       const RunOutcome& outcome);

// The window and the headless mode of gasrun on `program`.
DesktopProgram gasrunProgram(GasrunProgramState& program);

}  // namespace desktop
