// gasrun's own options: the two edit fields' texts, the seed and the number
// of presses.
//
//   gasrun --headless [--temperature TEXT] [--events TEXT] [--seed N] [--runs R] ...
#pragma once

#include "gasrun/gasrun_state.h"
#include "shell/command_line.h"
#include "shell/headless_settings.h"

namespace gasrun::app {

// --temperature and --events go to the change handlers of Edit1 and Edit2,
// --seed and --runs to the shell's settings.
shell::OptionTable gasrunOptions(GasrunState& state, shell::HeadlessSettings& settings);

}  // namespace gasrun::app
