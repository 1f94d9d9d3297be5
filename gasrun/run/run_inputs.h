// The inputs of a run from the edit fields' texts.
#pragma once

#include <string>

#include "gasrun/run/gasrun_state.h"

namespace gasrun {

// The inputs of a run from the stored texts: 300 K and 1000 events for a
// field never edited or emptied; otherwise the texts converted (the
// temperature with the locale's decimal separator). Throws UserError for a
// text that does not convert and for an event count below 1.
void readInputs(GasrunState& state, const std::string& separator);

}  // namespace gasrun
