// Floating-point failures. The arithmetic runs with the exceptions masked;
// a run clears the sticky flags before a computation that can fail and tests
// them after it. Invalid operations, divisions by zero and overflows become
// the UserError with the German message; underflow and loss of precision
// pass silently.
#pragma once

#include <exception>

namespace platform {

void clearFloatingPointFlags();

// Throws UserError when an invalid operation ("Ungültige
// Gleitkommaoperation"), a division by zero ("Gleitkommadivision durch
// Null") or an overflow ("Gleitkommaüberlauf") has been flagged since the
// last clear; in that order of precedence when several are.
void checkFloatingPoint();

// The flags as an error channel for one computation: the constructor clears
// them, leaving the scope normally checks them (checkFloatingPoint), so a
// failure inside throws at the end of the scope. Leaving by an exception
// checks nothing: that exception already ends the run.
//
//   {
//     platform::FloatingPointScope watch;
//     lambda = estimateLambda(intervals, K);
//   }  // throws "Gleitkommadivision durch Null" when all intervals are 0
class FloatingPointScope {
 public:
  FloatingPointScope() { clearFloatingPointFlags(); }
  // Throws on purpose: leaving the scope normally is where the flags are
  // checked, and it never throws while another exception unwinds.
  ~FloatingPointScope() noexcept(false) {  // NOLINT(bugprone-exception-escape)
    if (std::uncaught_exceptions() == exceptionsAtEntry_) checkFloatingPoint();
  }
  FloatingPointScope(const FloatingPointScope&) = delete;
  FloatingPointScope& operator=(const FloatingPointScope&) = delete;

  // Checks at this point too, for a loop that must stop at the step that
  // failed; the scope goes on watching.
  void check() { checkFloatingPoint(); }

 private:
  int exceptionsAtEntry_ = std::uncaught_exceptions();
};

}  // namespace platform
