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
                             bool takesFile) {
  CommandLine line;
  if (arguments.empty()) return line;

  // The values are handed on only once every argument is known to belong
  // to the table, so that a line with an unknown, repeated or incomplete
  // option changes nothing.
  bool headless = false;
  std::optional<std::string> file;
  std::vector<const Option*> seen;
  std::vector<std::pair<const Option*, std::string>> values;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help") return {Mode::help, {}};
    if (argument == "--version") return {Mode::version, {}};
    const bool isHeadless = argument == "--headless";
    const Option* option = isHeadless ? nullptr : findOption(options, argument);
    if (!isHeadless && option == nullptr) {
      if (argument.rfind("-", 0) == 0) return invalid("unknown option '" + argument + "'");
      if (!takesFile || file) return invalid("unexpected argument '" + argument + "'");
      file = argument;
      continue;
    }
    if (isHeadless) {
      if (headless) return invalid("option " + argument + " given twice");
      headless = true;
      continue;
    }
    for (const Option* s : seen)
      if (s == option) return invalid("option " + argument + " given twice");
    seen.push_back(option);
    std::string value;
    if (!option->valueName.empty()) {
      if (i + 1 == arguments.size()) return invalid("option " + argument + " needs a value");
      value = arguments[++i];
    }
    values.emplace_back(option, std::move(value));
  }
  if (!headless && file && values.empty()) return {Mode::window, {}, file};
  if (!headless) return invalid("options are only taken with --headless");
  if (file) return invalid("unexpected argument '" + *file + "'");
  for (const auto& [option, value] : values) {
    if (!option->take) continue;
    if (const std::optional<std::string> problem = option->take(value)) return invalid(*problem);
  }
  line.mode = Mode::headless;
  return line;
}

std::string usageText(std::string_view program, const OptionTable& options, bool takesFile) {
  const std::string first = "usage: " + std::string(program) + " [--headless";
  const std::string indent(first.size() + 1, ' ');
  std::string text = first;
  std::string line = first;
  for (std::size_t i = 0; i < options.size(); ++i) {
    std::string item = usageItem(options[i]);
    if (i + 1 == options.size()) item += "]";
    if (line.size() + 1 + item.size() > kUsageWidth && line != first) {
      text += "\n" + indent + item;
      line = indent + item;
    } else {
      text += " " + item;
      line += " " + item;
    }
  }
  if (options.empty()) text += "]";
  if (takesFile) text += "\n       " + std::string(program) + " [FILE]";
  text += "\n       " + std::string(program) + " --help";
  text += "\n       " + std::string(program) + " --version\n";
  return text;
}

std::string helpText(std::string_view program, const OptionTable& options, bool takesFile) {
  std::string text = usageText(program, options, takesFile) + "\n";
  std::size_t width = 0;
  for (const Option& o : options)
    width = std::max(width, o.name.size() + (o.valueName.empty() ? 0 : 1 + o.valueName.size()));
  for (const Option& o : options) {
    std::string head = o.name + (o.valueName.empty() ? "" : " " + o.valueName);
    head.resize(width, ' ');
    text += "  " + head + "  " + o.help + "\n";
  }
  return text;
}

}  // namespace shell
