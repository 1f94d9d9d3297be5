// gasrun's own options: the two edit fields' texts, the seed, the number of
// presses, the threads of a run and the tests' permutations.
//
//   gasrun --headless [--temperature TEXT] [--events TEXT] [--seed N] [--runs R]
//                     [--threads N] [--permutations B] ...
#pragma once

#include <cstdint>
#include <optional>

#include "gasrun/run/gasrun_state.h"
#include "gasrun/run/simulation.h"
#include "shell/command_line.h"
#include "shell/headless_settings.h"

namespace gasrun::app {

// --temperature and --events go to the change handlers of Edit1 and Edit2,
// --seed and --runs to the shell's settings, --threads to the engine,
// --permutations to `permutations`.
shell::OptionTable gasrunOptions(GasrunState& state, shell::HeadlessSettings& settings,
                                 EngineKind& engine, std::optional<std::int64_t>& permutations);

}  // namespace gasrun::app
