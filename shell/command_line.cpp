#include "shell/command_line.h"

#include <cstdint>

namespace shell {

namespace {

// The usage's lines are filled up to this width.
constexpr std::size_t kUsageWidth = 90;

const Option* findOption(const OptionTable& options, std::string_view argument) {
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

}  // namespace

std::optional<std::uint64_t> unsignedNumber(const std::string& text, std::uint64_t minimum,
                                            std::uint64_t maximum) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (maximum - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value < minimum) return std::nullopt;
  return value;
}

CommandLine parseCommandLine(const OptionTable& options, const std::vector<std::string>& arguments,
                             std::string_view fileOption) {
  CommandLine line;
  if (arguments.empty()) return line;

  // The values are handed on only once every argument is known to belong
  // to the table, so that a line with an unknown, repeated or incomplete
  // option changes nothing.
  bool headless = false;
  bool positionalOnly = false;  // after "--"
  std::optional<std::string> file;
  std::vector<const Option*> seen;
  std::vector<std::pair<const Option*, std::string>> values;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool positional =
        positionalOnly || argument == "-" || argument.empty() || argument.front() != '-';
    if (positional) {
      if (fileOption.empty() || file) return invalid("unexpected argument '" + argument + "'");
      file = argument;
      continue;
    }
    if (argument == "--") {
      positionalOnly = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") return {Mode::help, {}};
    if (argument == "--version") return {Mode::version, {}};
    if (argument == "--headless") {
      if (headless) return invalid("option " + argument + " given twice");
      headless = true;
      continue;
    }
    // --name VALUE, or --name=VALUE.
    const std::size_t equals =
        argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
    const std::string name = argument.substr(0, equals);
    const Option* option = findOption(options, name);
    if (option == nullptr) return invalid("unknown option '" + name + "'");
    for (const Option* s : seen)
      if (s == option) return invalid("option " + name + " given twice");
    seen.push_back(option);
    std::string value;
    if (equals != std::string::npos) {
      if (option->valueName.empty()) return invalid("option " + name + " takes no value");
      value = argument.substr(equals + 1);
    } else if (!option->valueName.empty()) {
      if (i + 1 == arguments.size()) return invalid("option " + name + " needs a value");
      value = arguments[++i];
    }
    values.emplace_back(option, std::move(value));
  }
  if (!headless) {
    if (!values.empty()) return invalid("options are only taken with --headless");
    if (file == "-") return invalid("standard input ('-') is read only with --headless");
    return {Mode::window, {}, file};
  }
  if (file) {
    const Option* option = findOption(options, fileOption);
    for (const auto& [given, value] : values)
      if (given == option)
        return invalid("the data file is given twice: '" + *file + "' and " + given->name + " '" +
                       value + "'");
    if (option != nullptr) values.emplace_back(option, *file);
  }
  for (const auto& [option, value] : values) {
    if (!option->take) continue;
    if (const std::optional<std::string> problem = option->take(value)) return invalid(*problem);
  }
  line.mode = Mode::headless;
  return line;
}

std::string usageText(std::string_view program, const OptionTable& options,
                      std::string_view fileOption) {
  const std::string first = "usage: " + std::string(program) + " [--headless";
  const std::string indent(first.size() + 1, ' ');
  std::string text = first;
  std::string line = first;
  std::vector<std::string> items;
  for (const Option& option : options) items.push_back(usageItem(option));
  if (!fileOption.empty()) items.emplace_back("[FILE]");
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string item = items[i];
    if (i + 1 == items.size()) item += "]";
    if (line.size() + 1 + item.size() > kUsageWidth && line != first) {
      text += "\n" + indent + item;
      line = indent + item;
    } else {
      text += " " + item;
      line += " " + item;
    }
  }
  if (items.empty()) text += "]";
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
