// What a run reached, for the headless report. The run fills it step by
// step, so after an error it holds everything up to the failing step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rankstep {

struct TestPoint {
  std::int32_t n = 0;  // values taken into account
  std::int32_t k = 0;  // vectors classified, n div t
  long double statistic = 0;
  std::string statisticText;  // as the window would show it
  long double position = 0;   // in the acceptance band, 0 and 50 at its edges
  int y = 0;                  // the point's pixel row
  bool inside = false;
};

struct RunResult {
  std::optional<std::int32_t> t;           // once the vector length is known
  std::optional<std::int32_t> valueCount;  // once the data file is read
  std::vector<TestPoint> tests;
  std::int32_t testCount = 0;
  std::int32_t outsideCount = 0;
  std::optional<std::string> shareText;  // once the summary is drawn ("-" without tests)
  std::optional<std::string> error;      // the message of an error that ended the run, as thrown
};

}  // namespace rankstep
