// rankstep's own options: the edit field's text, the data file and how its
// table is read, the fitted chart, and the seed and number of the verdict's
// permutations.
//
//   rankstep --headless [--t TEXT] [--input FILE|-] [--column N|NAME]
//                       [--delimiter tab|space|,|;] [--decimal-comma] [--skip-missing]
//                       [--fit] [--seed N] [--permutations B] ... [FILE]
#pragma once

#include "rankstep/app/rankstep_program.h"
#include "shell/command_line.h"
#include "shell/headless_settings.h"

namespace rankstep::app {

// --t goes to Edit1's change handler, --input to the program's data file,
// --seed to the shell's settings (the runs' seeds), --permutations to the
// program.
shell::OptionTable rankstepOptions(RankstepProgram& program, shell::HeadlessSettings& settings);

// What is wrong with the options taken together: a table's option without
// --column. None when they can be used.
std::optional<std::string> rankstepOptionsProblem(const RankstepProgram& program);

}  // namespace rankstep::app
