// What gasrun keeps from program start to program end, one struct per
// program instance, owned by the shell.
#pragma once

#include <cstdint>
#include <string>

#include "gasrun/statistics/event_log.h"
#include "patterntest/classification.h"
#include "platform/types.h"

namespace gasrun {

struct GasrunState {
  // The edit fields' texts as their change handlers last reported them;
  // empty until the user edits a field.
  std::string temperatureText;
  std::string eventCountText;

  long double temperature = 0.0L;  // kelvin, set by each run
  std::int32_t eventCount = 0;     // N, set by each run
  std::int32_t logIndex = 0;       // the slot the next event fills

  tZeitintervallstore eventLog;  // the events of the last run, slots 1..N
  extendedvektor intervals;      // the collision intervals of the last run, 1..K

  patterntest::ClassificationState classification;
};

inline void edit1Change(GasrunState& state, const std::string& text) {
  state.temperatureText = text;
}
inline void edit2Change(GasrunState& state, const std::string& text) {
  state.eventCountText = text;
}

}  // namespace gasrun
