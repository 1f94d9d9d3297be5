// The command line of both programs on arbitrary arguments (the input split
// at NUL bytes): it is parsed into a mode without crashing, and an invalid
// line always says what is wrong.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/headless_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  for (const auto kind : {desktop::ProgramKind::gasrun, desktop::ProgramKind::rankstep}) {
    const desktop::CommandLine line = desktop::parseCommandLine(kind, arguments);
    if (line.mode == desktop::Mode::invalid && line.problem.empty()) std::abort();
    if (line.mode == desktop::Mode::headless && line.options.runs < 1) std::abort();
  }
  return 0;
}
