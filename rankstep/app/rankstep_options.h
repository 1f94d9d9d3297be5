// rankstep's own options: the edit field's text and the data file.
//
//   rankstep --headless [--t TEXT] [--input FILE] ...
#pragma once

#include "rankstep/app/rankstep_program.h"
#include "shell/command_line.h"

namespace rankstep::app {

// --t goes to Edit1's change handler, --input to the program's data file.
shell::OptionTable rankstepOptions(RankstepProgram& program);

}  // namespace rankstep::app
