// A program's command line, parsed against the program's option table. No
// arguments open the window; `--headless` runs the button's work without a
// window, with the edit fields' texts given as options; `--help` (`-h`)
// prints the usage and what each option does.
//
// Every option that takes a value takes the next argument as it stands, so
// a field text may start with "-" or be empty (an emptied field), or the
// text after "=" in the GNU form `--option=VALUE`. A program that reads a
// data file takes it as the one positional argument: the window on that
// file, or headless the value of the file's option (`rankstep --headless
// data.txt` is `--input data.txt`); "-" is such an argument (standard
// input), and every argument after "--" is one. An option given twice, an
// option not in the table, a positional argument the program does not take
// or options without `--headless` make the command line invalid (exit
// status 2).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// One entry of an option table.
struct Option {
  std::string name;       // "--temperature"
  std::string valueName;  // "TEXT", "N", "FILE" in the usage; empty for an option without value
  std::string help;       // one line for --help
  // Takes the value (empty for an option without one) to where it belongs;
  // returns what is wrong with it, or nothing.
  std::function<std::optional<std::string>(const std::string& value)> take{};
};

using OptionTable = std::vector<Option>;

enum class Mode { window, headless, help, version, invalid };

struct CommandLine {
  Mode mode = Mode::window;
  std::string problem;                // Mode::invalid: what is wrong, one line
  std::optional<std::string> file{};  // Mode::window: the data file given
};

// `arguments` without the program's name. The values of the options given
// reach their `take` functions in the order of the arguments, a positional
// file last. `fileOption`: the option of the program's data file ("--input"),
// for which a positional FILE stands; empty for a program without one.
CommandLine parseCommandLine(const OptionTable& options, const std::vector<std::string>& arguments,
                             std::string_view fileOption = {});

// The usage lines, each ending in a line break:
//   usage: NAME [--headless [OPTION VALUE] ... [FILE]]
//          NAME [FILE]                (fileOption: the window on that data file)
//          NAME --help
//          NAME --version
// wrapped below the first option.
std::string usageText(std::string_view program, const OptionTable& options,
                      std::string_view fileOption = {});

// The usage, one line per option with its help text, and the forms every
// option takes.
std::string helpText(std::string_view program, const OptionTable& options,
                     std::string_view fileOption = {});

// Value checks for option tables.
// A decimal number without sign within [minimum, maximum].
std::optional<std::uint64_t> unsignedNumber(const std::string& text, std::uint64_t minimum,
                                            std::uint64_t maximum);

}  // namespace shell
