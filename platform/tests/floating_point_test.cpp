/*
 * Checks that FloatingPointScope turns floating-point failures during its lifetime into a
 * UserError, either when the scope ends or at a call of check(). The volatile operands feed small
 * failing computations, and messageOnExit() runs one inside a scope and hands back the message for
 * comparison.
 */
#include "platform/floating_point.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "platform/user_error.h"

namespace platform {
namespace {

// Volatile operands keep the compiler from folding the failing operations
// away, so the flags are raised at run time.
volatile long double zero = 0.0L;
volatile long double one = 1.0L;
volatile long double huge = std::numeric_limits<long double>::max();
volatile long double sink = 0.0L;  // keeps each result, so no operation is dropped

// The destructor of watch throws as the try block ends, so the handler sees its error although
// compute() itself throws nothing; an empty string means that the scope ended quietly.
std::string messageOnExit(void (*compute)()) {
  try {
    FloatingPointScope watch;
    compute();
  } catch (const UserError& e) {
    return e.what();
  }
  return "";
}

TEST(FloatingPointScope, ExitReportsTheFailureByPrecedence) {
  struct Case {
    const char* what;
    void (*compute)();
    const char* message;
  };
  const Case cases[] = {
      {"nothing failed", [] { sink = one + one; }, ""},
      {"underflow passes", [] { sink = std::numeric_limits<long double>::min() / huge; }, ""},
      {"0/0", [] { sink = zero / zero; }, "Ungültige Gleitkommaoperation"},
      {"1/0", [] { sink = one / zero; }, "Gleitkommadivision durch Null"},
      {"max*max", [] { sink = huge * huge; }, "Gleitkommaüberlauf"},
      // invalid before division by zero before overflow
      {"1/0 then 0/0",
       [] {
         sink = one / zero;
         sink = zero / zero;
       },
       "Ungültige Gleitkommaoperation"},
      {"overflow then 1/0",
       [] {
         sink = huge * huge;
         sink = one / zero;
       },
       "Gleitkommadivision durch Null"},
  };
  for (const Case& c : cases) EXPECT_EQ(messageOnExit(c.compute), c.message) << c.what;
}

TEST(FloatingPointScope, FlagsRaisedBeforeTheScopeDoNotCount) {
  sink = one / zero;
  EXPECT_EQ(messageOnExit([] { sink = one + one; }), "");
}

TEST(FloatingPointScope, AnExceptionLeavingTheScopeIsKept) {
  // A destructor that throws during unwinding ends the program through std::terminate, so the
  // scope has to keep quiet here although 0/0 has failed.
  try {
    FloatingPointScope watch;
    sink = zero / zero;
    throw std::runtime_error("stopped");
  } catch (const UserError&) {
    FAIL() << "the scope replaced the exception that left it";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "stopped");
  }
}

TEST(FloatingPointScope, CheckStopsAtTheFailingStep) {
  int steps = 0;
  try {
    FloatingPointScope watch;
    // Steps 0 and 1 pass; at step 2 check() throws before ++steps runs, so the count stays 2.
    // Without check() the loop would reach 5 and the error would come at scope exit.
    for (; steps < 5; ++steps) {
      if (steps == 2) sink = one / zero;
      watch.check();
    }
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Gleitkommadivision durch Null");
  }
  EXPECT_EQ(steps, 2);
}

}  // namespace
}  // namespace platform
