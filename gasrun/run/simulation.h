// The simulation half of a calculation run: a new gas, N events, the
// collision-interval series (the event loop). The inputs are read by
// run_inputs.h, the series' lines made by interval_lines.h.
#pragma once

#include <cstdint>
#include <optional>

#include "gasrun/engine/engine_factory.h"
#include "gasrun/engine/gas_constants.h"
#include "gasrun/run/gasrun_state.h"
#include "platform/run_observer.h"
#include "platform/uniform_generator.h"

namespace gasrun {

struct SimulationSettings {
  std::optional<std::uint64_t> seed;  // none: a seed from the clock
  EngineKind engine = EngineKind::fast;
  platform::RunObserver* observer = nullptr;
};

// The simulation of a run: reseeds the generator, sets up a new gas, processes
// state.eventCount events into state.eventLog, releases the gas and builds
// state.intervals. Returns the seed used. Throws UserError (floating-point
// failures, too little memory) and RunCancelled.
std::uint64_t simulate(GasrunState& state, platform::UniformGenerator& random,
                       const SimulationSettings& settings);

// The number of collisions K of the last run.
inline std::int32_t collisionCount(const GasrunState& state) {
  return countKind(state.eventLog, state.eventCount, collisionKind);
}

}  // namespace gasrun
