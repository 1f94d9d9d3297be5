// The command line of both programs, without Qt. No arguments open the
// window; `--headless` runs the button's work without a window, with the
// edit fields' texts given as options; `--help` prints the usage.
//
//   gasrun --headless [--temperature TEXT] [--events TEXT] [--seed N] [--runs R]
//                     [--png FILE] [--draw-log FILE] [--report FILE] [--quiet]
//   rankstep --headless [--t TEXT] [--input FILE] [--png FILE] [--draw-log FILE]
//                       [--report FILE] [--quiet]
//
// Every option that takes a value takes the next argument as it stands, so
// a field text may start with "-" or be empty (an emptied field). File
// names must not be empty. An option given twice, an option of the other
// program, a positional argument or options without `--headless` make the
// command line invalid (exit status 2).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

enum class ProgramKind { gasrun, rankstep };

// "gasrun" or "rankstep".
const char* programName(ProgramKind kind);

struct HeadlessOptions {
  // Field texts: not given means the field was never edited.
  std::optional<std::string> temperature;  // gasrun's Edit1
  std::optional<std::string> events;       // gasrun's Edit2
  std::optional<std::string> t;            // rankstep's Edit1
  std::optional<std::uint64_t> seed;       // gasrun: seed of the first run, +1 for each further
  std::int32_t runs = 1;                   // gasrun: presses of the button
  std::optional<std::string> input;        // rankstep: the data file
  std::optional<std::string> png;
  std::optional<std::string> drawLog;
  std::optional<std::string> report;
  bool quiet = false;
};

enum class Mode { window, headless, help, invalid };

struct CommandLine {
  Mode mode = Mode::window;
  HeadlessOptions options;  // Mode::headless
  std::string problem;      // Mode::invalid: what is wrong, one line
};

// `arguments` without the program's name.
CommandLine parseCommandLine(ProgramKind kind, const std::vector<std::string>& arguments);

// The usage lines, each ending in a line break.
std::string usageText(ProgramKind kind);

}  // namespace desktop
