// What the window's progress strip says about a run:
//   Ereignisse 120000 von 300000 · 40 % · noch etwa 12 s
//   Gas aufstellen
//   Tests 2 von 5 · 40 % · wird abgebrochen
// The time left is that of the current phase, from its pace so far; it is
// left out until the phase has run a second, since an earlier pace says
// little.
#pragma once

#include <string>

#include "shell/run_progress.h"

namespace shell {

std::string progressLabel(const ProgressSnapshot& snapshot);

// The share of the phase done, in thousandths (0 to 1000); -1 when the phase
// does not know its number of steps.
int progressPermille(const ProgressSnapshot& snapshot);

}  // namespace shell
