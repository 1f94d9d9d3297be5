/*
 * Turns the argument list into a CommandLine with the help of one table that says which program
 * takes an option and whether a value follows it. parseCommandLine walks the arguments from left
 * to right, looks them up with findOption and stores their values in the options. Numbers and file
 * names are checked on the way, while field texts are kept as typed. The first problem ends the
 * parse through invalid().
 */
#include "desktop/headless_options.h"

#include <limits>
#include <string_view>

namespace desktop {

namespace {

enum class Option {
  headless,
  help,
  quiet,
  temperature,
  events,
  seed,
  runs,
  t,
  input,
  png,
  drawLog,
  report
};

struct OptionName {
  std::string_view name;
  Option option;
  bool gasrun;
  bool rankstep;
  bool takesValue;
};

// A new option needs a row here, an enumerator, a case in parseCommandLine and a place in
// usageText.
constexpr OptionName kOptions[] = {
    {"--headless", Option::headless, true, true, false},
    {"--help", Option::help, true, true, false},
    {"--quiet", Option::quiet, true, true, false},
    {"--temperature", Option::temperature, true, false, true},
    {"--events", Option::events, true, false, true},
    {"--seed", Option::seed, true, false, true},
    {"--runs", Option::runs, true, false, true},
    {"--t", Option::t, false, true, true},
    {"--input", Option::input, false, true, true},
    {"--png", Option::png, true, true, true},
    {"--draw-log", Option::drawLog, true, true, true},
    {"--report", Option::report, true, true, true},
};

// Only the exact name matches, so "--seed=5" is not found. An option of the other program also
// gives nullptr and is thus reported as unknown.
const OptionName* findOption(ProgramKind kind, std::string_view argument) {
  for (const OptionName& o : kOptions)
    if (o.name == argument && (kind == ProgramKind::gasrun ? o.gasrun : o.rankstep)) return &o;
  return nullptr;
}

// A decimal number without sign within [minimum, maximum].
std::optional<std::uint64_t> unsignedNumber(const std::string& text, std::uint64_t minimum,
                                            std::uint64_t maximum) {
  // Without this test an empty text would pass the loop as 0, which --seed accepts.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value never overflows. With maximum 255 and value 25, digit 5
    // passes (250 / 10 = 25) and digit 6 fails (249 / 10 = 24). The maximum must be at least 9, or
    // the subtraction could wrap.
    if (value > (maximum - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Can only be judged once the number is complete. Leading zeros are accepted: "007" is 7.
  if (value < minimum) return std::nullopt;
  return value;
}

// The options keep their defaults; values parsed before the problem are dropped.
CommandLine invalid(std::string problem) {
  CommandLine line;
  line.mode = Mode::invalid;
  line.problem = std::move(problem);
  return line;
}

}  // namespace

const char* programName(ProgramKind kind) {
  return kind == ProgramKind::gasrun ? "gasrun" : "rankstep";
}

CommandLine parseCommandLine(ProgramKind kind, const std::vector<std::string>& arguments) {
  CommandLine line;
  if (arguments.empty()) return line;

  // Only noted during the loop and judged after it, so --headless may stand anywhere among the
  // options.
  bool headless = false;
  std::vector<Option> seen;
  HeadlessOptions& o = line.options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const OptionName* option = findOption(kind, argument);
    if (option == nullptr) {
      if (argument.rfind("-", 0) == 0) return invalid("unknown option '" + argument + "'");
      return invalid("unexpected argument '" + argument + "'");
    }
    // Ends the parse at once, without needing --headless and without looking at later arguments. A
    // problem further left is still reported first, and "--help" directly after an option that
    // takes a value is that value.
    if (option->option == Option::help) {
      line.mode = Mode::help;
      return line;
    }
    for (const Option s : seen)
      if (s == option->option) return invalid("option " + argument + " given twice");
    seen.push_back(option->option);

    std::string value;
    if (option->takesValue) {
      if (i + 1 == arguments.size()) return invalid("option " + argument + " needs a value");
      // Advancing i keeps the loop from reading the value as an option, even if it looks like one,
      // as in "--temperature -5".
      value = arguments[++i];
    }
    switch (option->option) {
      case Option::headless:
        headless = true;
        break;
      case Option::quiet:
        o.quiet = true;
        break;
      case Option::temperature:
        o.temperature = value;
        break;
      case Option::events:
        o.events = value;
        break;
      case Option::t:
        o.t = value;
        break;
      case Option::seed:
        o.seed = unsignedNumber(value, 0, std::numeric_limits<std::uint64_t>::max());
        if (!o.seed)
          return invalid("--seed needs a whole number from 0 to 2^64-1, not '" + value + "'");
        break;
      case Option::runs: {
        const auto runs = unsignedNumber(
            value, 1, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
        if (!runs)
          return invalid("--runs needs a whole number from 1 to 2^31-1, not '" + value + "'");
        // The upper limit above makes this narrowing exact.
        o.runs = static_cast<std::int32_t>(*runs);
        break;
      }
      case Option::input:
      case Option::png:
      case Option::drawLog:
      case Option::report: {
        if (value.empty()) return invalid("option " + argument + " needs a file name");
        // A reference to the chosen member, so the assignment below fills line.options itself; the
        // case labels leave only report for the last branch.
        std::optional<std::string>& file = option->option == Option::input     ? o.input
                                           : option->option == Option::png     ? o.png
                                           : option->option == Option::drawLog ? o.drawLog
                                                                               : o.report;
        file = value;
        break;
      }
      // Not reached, as help has returned above.
      case Option::help:
        break;
    }
  }
  if (!headless) return invalid("options are only taken with --headless");
  line.mode = Mode::headless;
  return line;
}

std::string usageText(ProgramKind kind) {
  if (kind == ProgramKind::gasrun)
    return "usage: gasrun [--headless [--temperature TEXT] [--events TEXT] [--seed N] [--runs R]\n"
           "                          [--png FILE] [--draw-log FILE] [--report FILE] [--quiet]]\n"
           "       gasrun --help\n";
  return "usage: rankstep [--headless [--t TEXT] [--input FILE] [--png FILE] [--draw-log FILE]\n"
         "                            [--report FILE] [--quiet]]\n"
         "       rankstep --help\n";
}

}  // namespace desktop
