/*
 * Clears the calling thread's sticky floating-point flags and turns those raised since into one
 * UserError.
 */
#include "platform/floating_point.h"

#include <cfenv>

#include "platform/user_error.h"

namespace platform {

void clearFloatingPointFlags() {
  std::feclearexcept(FE_ALL_EXCEPT);
}

void checkFloatingPoint() {
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  if (raised == 0) return;
  // Reset before any throw, so that a later check does not report this failure again.
  std::feclearexcept(FE_ALL_EXCEPT);
  if (raised & FE_INVALID) throw UserError(messages::invalidOperation);
  if (raised & FE_DIVBYZERO) throw UserError(messages::divisionByZero);
  throw UserError(messages::overflow);
}

}  // namespace platform
