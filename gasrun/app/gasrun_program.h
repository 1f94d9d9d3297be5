// gasrun as the shell runs it: what it keeps from program start to program
// end, and its description (name, options, window, start, files, report,
// result line, tests as CSV).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gasrun/run/calculation_run.h"
#include "gasrun/run/gasrun_state.h"
#include "platform/interval_file.h"
#include "platform/uniform_generator.h"
#include "shell/program_description.h"

namespace gasrun::app {

struct GasrunProgram {
  GasrunState state;
  std::unique_ptr<platform::IntervalFile> intervalFile;  // "out.txt", open from start to end
  platform::UniformGenerator random;
  RunResult result;  // of the last run
  // Seeds the window's runs instead of the clock, for tests that compare a
  // window run with a direct one. The window itself never sets it.
  std::optional<std::uint64_t> windowSeed;
  // --threads 1 keeps a run on one core (for many runs side by side).
  EngineKind engine = EngineKind::fast;
  // --permutations: B for each test's p; none or 0: the chi-square
  // approximation only.
  std::optional<std::int64_t> permutations;
};

// The interval file's name, in the working directory.
inline constexpr const char* kIntervalFileName = "out.txt";

// Creates the interval file empty, its earlier contents kept as a numbered
// backup (platform/numbered_backup.h). Throws UserError, naming the file
// and its folder, when it cannot be created.
void openIntervalFile(GasrunProgram& program, const std::string& path = kIntervalFileName);

// What opening out.txt (at start, or in a new folder) did with its earlier
// contents, or an empty text.
std::string startNote(const GasrunProgram& program);

// Moves the program's work to `folder`: out.txt there, opened as at start
// (its earlier contents kept), becomes the interval file, and the folder the
// working directory. When that cannot be done, throws UserError and keeps
// the old file and folder. The folder it works in already changes nothing.
void changeFolder(GasrunProgram& program, const std::string& folder);

shell::ProgramDescription gasrunProgram(GasrunProgram& program);

}  // namespace gasrun::app
