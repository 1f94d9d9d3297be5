// rankstep's own options: the edit field's text, the data file, the fitted
// chart, and the seed and number of the verdict's permutations.
//
//   rankstep --headless [--t TEXT] [--input FILE] [--fit] [--seed N] [--permutations B] ...
#pragma once

#include "rankstep/app/rankstep_program.h"
#include "shell/command_line.h"
#include "shell/headless_settings.h"

namespace rankstep::app {

// --t goes to Edit1's change handler, --input to the program's data file,
// --seed to the shell's settings (the runs' seeds), --permutations to the
// program.
shell::OptionTable rankstepOptions(RankstepProgram& program, shell::HeadlessSettings& settings);

}  // namespace rankstep::app
