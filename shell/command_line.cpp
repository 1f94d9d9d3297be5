/*
 * Parses arguments in two stages and prints the usage from the same option table. parseCommandLine
 * first has readArgument sort every argument into a Reading, which calls no take function; only
 * then does it check the combination, add the positional file and hand the values on. A fault
 * travels as an optional text from the helpers and becomes a CommandLine through invalid.
 * usageText and helpText build their lines from the table, so a new entry appears there by itself.
 */
#include "shell/command_line.h"

#include <cstdint>

namespace shell {

namespace {

// The usage's lines are filled up to this width.
constexpr std::size_t kUsageWidth = 90;

const Option* findOption(const OptionTable& options, std::string_view argument) {
  // The pointer returned refers into the table, which must therefore stay unchanged while a
  // Reading holds it.
  for (const Option& o : options)
    if (o.name == argument) return &o;
  return nullptr;
}

CommandLine invalid(std::string problem) {
  return {Mode::invalid, std::move(problem)};
}

std::string usageItem(const Option& option) {
  return "[" + option.name + (option.valueName.empty() ? "" : " " + option.valueName) + "]";
}

// What the arguments say, before any value is taken.
struct Reading {
  bool headless = false;
  bool positionalOnly = false;  // after "--"
  std::optional<std::string> file;
  // In the order of the arguments, which is also the order of the take calls.
  std::vector<std::pair<const Option*, std::string>> values;
};

// Reads the option at `arguments[i]`, --name VALUE or --name=VALUE, and
// moves `i` onto its value. Returns what is wrong with it, or nothing.
std::optional<std::string> readOption(const OptionTable& options,
                                      const std::vector<std::string>& arguments, std::size_t& i,
                                      Reading& reading) {
  const std::string& argument = arguments[i];
  // Only an argument that starts with "--" is split, and at its first '=': "--a=b=c" is the option
  // "--a" with the value "b=c". Without a split, equals is npos and the name is the whole
  // argument.
  const std::size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
  const std::string name = argument.substr(0, equals);
  const Option* option = findOption(options, name);
  if (option == nullptr) return "unknown option '" + name + "'";
  // Compares table entries, not spellings, so "--name VALUE" and "--name=VALUE" together count as
  // a repeat.
  for (const auto& [given, value] : reading.values)
    if (given == option) return "option " + name + " given twice";
  std::string value;
  if (equals != std::string::npos) {
    // Refused even when nothing follows the '='. For an option that does take a value, "--name="
    // gives the empty text.
    if (option->valueName.empty()) return "option " + name + " takes no value";
    value = argument.substr(equals + 1);
  } else if (!option->valueName.empty()) {
    if (i + 1 == arguments.size()) return "option " + name + " needs a value";
    // Moving i here keeps the caller's loop from reading the value as an argument of its own, even
    // when it looks like an option.
    value = arguments[++i];
  }
  reading.values.emplace_back(option, std::move(value));
  return std::nullopt;
}

// Reads the argument at `arguments[i]` (and an option's value after it).
// Returns the command line when the argument decides it (--help,
// --version, a fault), else nothing.
std::optional<CommandLine> readArgument(const OptionTable& options,
                                        const std::vector<std::string>& arguments, std::size_t& i,
                                        std::string_view fileOption, Reading& reading) {
  const std::string& argument = arguments[i];
  // The empty argument is tested before front(), which needs at least one character.
  const bool positional =
      reading.positionalOnly || argument == "-" || argument.empty() || argument.front() != '-';
  if (positional) {
    // One file at most, and none for a program without a file option.
    if (fileOption.empty() || reading.file)
      return invalid("unexpected argument '" + argument + "'");
    reading.file = argument;
    return std::nullopt;
  }
  if (argument == "--") {
    reading.positionalOnly = true;
    return std::nullopt;
  }
  // Decides at once, so what stands after it is not looked at, while a fault before it is reported
  // instead: "--help --x" gives the help, "--x --help" an unknown option if the table has no
  // "--x".
  if (argument == "--help" || argument == "-h") return CommandLine{Mode::help, {}};
  if (argument == "--version") return CommandLine{Mode::version, {}};
  if (argument == "--headless") {
    // --headless is handled outside the table, so the repeat check in readOption does not cover
    // it.
    if (reading.headless) return invalid("option " + argument + " given twice");
    reading.headless = true;
    return std::nullopt;
  }
  if (const std::optional<std::string> problem = readOption(options, arguments, i, reading))
    return invalid(*problem);
  return std::nullopt;
}

// A positional FILE becomes the value of the file's option, which must not
// be given as well. Returns what is wrong, or nothing.
std::optional<std::string> addFileValue(const OptionTable& options, std::string_view fileOption,
                                        Reading& reading) {
  if (!reading.file) return std::nullopt;
  const Option* option = findOption(options, fileOption);
  // readOption has already ruled out a repeated option; this catches the same file option given
  // once by name and once by position.
  for (const auto& [given, value] : reading.values)
    if (given == option)
      return "the data file is given twice: '" + *reading.file + "' and " + given->name + " '" +
             value + "'";
  if (option != nullptr) reading.values.emplace_back(option, *reading.file);
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> unsignedNumber(const std::string& text, std::uint64_t minimum,
                                            std::uint64_t maximum) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    // Signs, spaces and separators end the check as well, so "+5" and "1 000" give nothing.
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (maximum - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Tested only after the last digit, because a prefix may be smaller than the number: with a
  // minimum of 10, "12" passes through 1.
  if (value < minimum) return std::nullopt;
  return value;
}

CommandLine parseCommandLine(const OptionTable& options, const std::vector<std::string>& arguments,
                             std::string_view fileOption) {
  // The default CommandLine has Mode::window and no file.
  if (arguments.empty()) return {};

  // The values are handed on only once every argument is known to belong
  // to the table, so that a line with an unknown, repeated or incomplete
  // option changes nothing.
  Reading reading;
  for (std::size_t i = 0; i < arguments.size(); ++i)
    if (std::optional<CommandLine> decided =
            readArgument(options, arguments, i, fileOption, reading))
      return *decided;
  if (!reading.headless) {
    if (!reading.values.empty()) return invalid("options are only taken with --headless");
    if (reading.file == "-") return invalid("standard input ('-') is read only with --headless");
    return {Mode::window, {}, reading.file};
  }
  if (const std::optional<std::string> problem = addFileValue(options, fileOption, reading))
    return invalid(*problem);
  for (const auto& [option, value] : reading.values) {
    // Calling an empty std::function would throw, so an entry without take is accepted and
    // skipped.
    if (!option->take) continue;
    // The first refused value ends the loop; the values before it have already been handed on.
    if (const std::optional<std::string> problem = option->take(value)) return invalid(*problem);
  }
  return {Mode::headless, {}};
}

std::string usageText(std::string_view program, const OptionTable& options,
                      std::string_view fileOption) {
  // The bracket opened here is closed by the last item, or after the loop when there are no items.
  const std::string first = "usage: " + std::string(program) + " [--headless";
  // One column wider than the first part, so that wrapped items start below the first item.
  const std::string indent(first.size() + 1, ' ');
  std::string text = first;
  // Mirrors the current output line only, to measure its width; text holds everything.
  std::string line = first;
  std::vector<std::string> items;
  for (const Option& option : options) items.push_back(usageItem(option));
  if (!fileOption.empty()) items.emplace_back("[FILE]");
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string item = items[i];
    // Joined before the width is measured, so the closing bracket counts towards it.
    if (i + 1 == items.size()) item += "]";
    // The 1 is the space before the item. An item too long for any line stays on the first one if
    // it comes first, rather than leaving that line bare.
    if (line.size() + 1 + item.size() > kUsageWidth && line != first) {
      text += '\n';
      text += indent;
      text += item;
      line = indent + item;
    } else {
      text += " " + item;
      line += " " + item;
    }
  }
  if (items.empty()) text += "]";
  // The seven spaces match the width of "usage: ".
  if (!fileOption.empty()) text += "\n       " + std::string(program) + " [FILE]";
  text += "\n       " + std::string(program) + " --help";
  text += "\n       " + std::string(program) + " --version\n";
  return text;
}

std::string helpText(std::string_view program, const OptionTable& options,
                     std::string_view fileOption) {
  std::string text = usageText(program, options, fileOption) + "\n";
  std::size_t width = 0;
  for (const Option& o : options)
    width = std::max(width, o.name.size() + (o.valueName.empty() ? 0 : 1 + o.valueName.size()));
  for (const Option& o : options) {
    std::string head = o.name + (o.valueName.empty() ? "" : " " + o.valueName);
    // Pads with spaces to line up the help texts; nothing is cut, since width is the longest head.
    head.resize(width, ' ');
    text += "  " + head + "  " + o.help + "\n";
  }
  text += "\nAn option with a value also takes it as --option=VALUE; -h is --help.\n";
  if (!fileOption.empty())
    text += "FILE stands for " + std::string(fileOption) +
            " FILE, - for standard input (headless only); after -- every argument is a FILE.\n";
  return text;
}

}  // namespace shell
