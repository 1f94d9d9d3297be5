// The engines a run can use, by kind.
#pragma once

#include <memory>

#include "gasrun/engine/particle.h"

namespace gasrun {

// The straightforward engine, and the fast one with its exact replay on a
// second thread (when the machine has a second core) or on the event loop's.
enum class EngineKind { reference, fast, fastOneThread };

std::unique_ptr<GasEngine> makeEngine(EngineKind kind);

}  // namespace gasrun
