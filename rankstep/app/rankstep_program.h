// rankstep as the shell runs it: what it keeps from program start to
// program end, and its description (name, options, window, files, report,
// result line, tests as CSV, the data file the window opens, the view
// option).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/table_file.h"
#include "rankstep/rankstep_state.h"
#include "rankstep/run_result.h"
#include "shell/program_description.h"

namespace rankstep::app {

struct RankstepProgram {
  RankstepState state;
  // The data file: --input, the window's FILE, "Öffnen..." or a dropped
  // file; else "in.txt" in the working directory.
  std::optional<std::string> input;
  std::string dataPath() const { return input.value_or("in.txt"); }
  RunResult result;  // of the last run
  // The chart's axes fitted to the series ("Achsen an die Daten
  // anpassen"), for the next run.
  bool fitChart = false;
  // --permutations: B for the verdict's p; none: where needed, 9999.
  std::optional<std::int64_t> permutations;
  // How the data file's table is read (--column and its options, or the
  // window's import dialog); none: the plain reader.
  std::optional<platform::TableOptions> table;
  // --delimiter, --decimal-comma, --skip-missing as given, for the table
  // of --column.
  platform::TableOptions tableOptions;
  bool columnGiven = false;
  std::vector<std::string> tableOptionsGiven;
};

shell::ProgramDescription rankstepProgram(RankstepProgram& program);

}  // namespace rankstep::app
