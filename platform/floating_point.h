// Floating-point failures. The arithmetic runs with the exceptions masked;
// a run clears the sticky flags before a computation that can fail and tests
// them after it. Invalid operations, divisions by zero and overflows become
// the UserError with the German message; underflow and loss of precision
// pass silently.
#pragma once

namespace platform {

void clearFloatingPointFlags();

// Throws UserError when an invalid operation ("Ungültige
// Gleitkommaoperation"), a division by zero ("Gleitkommadivision durch
// Null") or an overflow ("Gleitkommaüberlauf") has been flagged since the
// last clear; in that order of precedence when several are.
void checkFloatingPoint();

}  // namespace platform
