#include "shell/headless_settings.h"

#include <limits>

namespace shell {

Option seedOption(HeadlessSettings& settings) {
  return {"--seed", "N", "seed of the first run (otherwise the clock), +1 for each further run",
          [&settings](const std::string& value) -> std::optional<std::string> {
            settings.seed = unsignedNumber(value, 0, std::numeric_limits<std::uint64_t>::max());
            if (!settings.seed)
              return "--seed needs a whole number from 0 to 2^64-1, not '" + value + "'";
            return std::nullopt;
          }};
}

Option runsOption(HeadlessSettings& settings) {
  return {"--runs", "R",
          "runs in a row, each on a new gas, out.txt collecting them all (default 1)",
          [&settings](const std::string& value) -> std::optional<std::string> {
            const auto runs = unsignedNumber(
                value, 1, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
            if (!runs) return "--runs needs a whole number from 1 to 2^31-1, not '" + value + "'";
            settings.runs = static_cast<std::int32_t>(*runs);
            return std::nullopt;
          }};
}

Option fileOption(std::string name, std::string help, std::optional<std::string>& file) {
  return {name, "FILE", std::move(help),
          [name, &file](const std::string& value) -> std::optional<std::string> {
            if (value.empty()) return "option " + name + " needs a file name";
            file = value;
            return std::nullopt;
          }};
}

namespace {

// The output files, in the order of the usage. A new output joins by a
// member of HeadlessSettings and a row here.
struct OutputKind {
  const char* option;
  const char* help;
  std::optional<std::string> HeadlessSettings::*file;
};
constexpr OutputKind kOutputs[] = {
    {"--png", "the drawing as the last run left it, its result line beneath, as a PNG image",
     &HeadlessSettings::png},
    {"--svg", "the same picture as SVG vector graphics", &HeadlessSettings::svg},
    {"--pdf", "the same picture as a one-page PDF", &HeadlessSettings::pdf},
    {"--draw-log", "every drawing operation, one per line", &HeadlessSettings::drawLog},
    {"--report", "a JSON summary of the last run", &HeadlessSettings::report},
};

}  // namespace

OptionTable outputOptions(HeadlessSettings& settings) {
  OptionTable options;
  for (const OutputKind& kind : kOutputs)
    options.push_back(fileOption(kind.option, kind.help, settings.*kind.file));
  options.push_back({"--quiet", "",
                     "no progress bar on standard error and no result line on standard output",
                     [&settings](const std::string&) -> std::optional<std::string> {
                       settings.quiet = true;
                       return std::nullopt;
                     }});
  return options;
}

std::vector<OutputFile> outputFiles(const HeadlessSettings& settings) {
  std::vector<OutputFile> files;
  for (const OutputKind& kind : kOutputs)
    if (settings.*kind.file) files.push_back({kind.option, *(settings.*kind.file)});
  return files;
}

}  // namespace shell
