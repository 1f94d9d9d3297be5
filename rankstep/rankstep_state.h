// The state of the stepwise independence test program. It lives from
// program start to program end and is owned by the program's shell (window
// or headless runner), which passes it to the handlers by reference; each
// run sets what it reads before reading it.
#pragma once

#include <cstdint>
#include <string>

#include "patterntest/classification.h"
#include "platform/types.h"

namespace rankstep {

struct RankstepState {
  // Edit1's text as last reported by edit1Change, at most 80 characters.
  // Empty until the user first changes the field.
  std::string vectorLengthText;
  // t of the current run. The classification keeps its own copy in
  // classification.vectorLength while a test runs.
  std::int32_t vectorLength = 0;
  // Values kept from the data file: inputSeries[1..valueCount], file order.
  std::int32_t valueCount = 0;
  extendedvektor inputSeries;
  // n of the current test; after a run the first n that was not tested.
  std::int32_t prefixLength = 0;
  patterntest::ClassificationState classification;
};

}  // namespace rankstep
