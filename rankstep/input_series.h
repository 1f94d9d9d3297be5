// Reading the data file into the series of the run.
#pragma once

#include <string>

#include "platform/run_observer.h"
#include "rankstep/rankstep_state.h"

namespace rankstep {

// Reads the reals of the file at `path` into state.inputSeries[1..valueCount]
// and state.valueCount, reporting the phase "Datei lesen" in bytes. Throws
// UserError ("Datei nicht gefunden", "Ungültige numerische Eingabe", ...);
// the state then keeps the series of the earlier run.
void readInputSeries(RankstepState& state, const std::string& path,
                     platform::RunObserver& observer);

}  // namespace rankstep
