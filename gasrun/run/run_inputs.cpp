/*
 * Turns the two stored field texts into the numbers simulate uses, storing the temperature before
 * the count is converted.
 */
#include "gasrun/run/run_inputs.h"

#include "platform/text_to_number.h"
#include "platform/user_error.h"

namespace gasrun {

void readInputs(GasrunState& state, const std::string& separator) {
  state.temperature = state.temperatureText.empty()
                          ? 300.0L
                          : platform::textToReal(state.temperatureText, separator);
  state.eventCount =
      state.eventCountText.empty() ? 1000 : platform::textToInteger(state.eventCountText);
  // simulate tests for N only after an event, so 0 would never match.
  if (state.eventCount < 1)
    throw platform::UserError("Die Anzahl der Ereignisse muss eine natürliche Zahl sein");
}

}  // namespace gasrun
