// rankstep as the shell runs it: what it keeps from program start to
// program end, and its description (name, options, window, files, report).
#pragma once

#include <optional>
#include <string>

#include "rankstep/rankstep_state.h"
#include "rankstep/run_result.h"
#include "shell/program_description.h"

namespace rankstep::app {

struct RankstepProgram {
  RankstepState state;
  // The data file: --input, or "in.txt" in the working directory.
  std::optional<std::string> input;
  std::string dataPath() const { return input.value_or("in.txt"); }
  RunResult result;  // of the last run
};

shell::ProgramDescription rankstepProgram(RankstepProgram& program);

}  // namespace rankstep::app
