// Reading the data file into the series of the run.
#pragma once

#include <optional>
#include <string>

#include "patterntest/warnings.h"
#include "platform/data_file.h"
#include "platform/run_observer.h"
#include "rankstep/rankstep_state.h"

namespace rankstep {

// Reads the reals of the file at `path` into state.inputSeries[1..valueCount]
// and state.valueCount, reporting the phase "Datei lesen" in bytes (and a
// wait for a program that appends a run to the file). Throws UserError
// ("Datei nicht gefunden", "Ungültige numerische Eingabe", ...); the state
// then keeps the series of the earlier run. Returns the warning for an
// interval file whose last line is cut (its value left out), if it is.
std::optional<patterntest::Warning> readInputSeries(RankstepState& state, const std::string& path,
                                                    platform::RunObserver& observer);

// The warning for a cut last line.
patterntest::Warning cutLineWarning(const platform::CutLine& cut);

}  // namespace rankstep
