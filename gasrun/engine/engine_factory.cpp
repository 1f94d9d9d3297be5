/*
 * Turns an engine kind into a new engine that the caller owns.
 */
#include "gasrun/engine/engine_factory.h"

#include "gasrun/engine/fast_engine.h"
#include "gasrun/engine/reference_engine.h"

namespace gasrun {

std::unique_ptr<GasEngine> makeEngine(EngineKind kind) {
  switch (kind) {
    case EngineKind::reference:
      return std::make_unique<ReferenceEngine>();
    case EngineKind::fast:
      return std::make_unique<FastEngine>();
    case EngineKind::fastOneThread:
      return std::make_unique<FastEngine>(false);
  }
  // Reached only by a value outside the enumeration; the caller gets null.
  return nullptr;
}

}  // namespace gasrun
