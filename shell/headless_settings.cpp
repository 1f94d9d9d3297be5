/*
 * Builds options whose handlers check the text of a value and store the result, and lists the
 * output files that were named. A handler returns a message for a text it refuses, and nothing
 * once the value is stored. Handlers keep references to the settings or to the caller's variable,
 * so these must stay in place as long as a handler may run. Options and files both follow
 * kOutputKinds and so come in the same order.
 */
#include "shell/headless_settings.h"

#include <limits>

namespace shell {

namespace {

// kOutputKinds holds each kind once, in the order of the enumeration (the
// settings index their files by it), and no kind is left out: the value
// after the last row is no kind.
constexpr bool listsEveryKindInOrder() {
  for (std::size_t i = 0; i < std::size(kOutputKinds); ++i)
    if (static_cast<std::size_t>(kOutputKinds[i]) != i) return false;
  // With five rows this asks for value 5, which no case of outputOption takes, so its name is
  // null. A sixth enumerator with a case but no row would give a name here and stop the build.
  return outputOption(static_cast<OutputKind>(std::size(kOutputKinds))).name == nullptr;
}
static_assert(listsEveryKindInOrder(), "kOutputKinds must list every OutputKind in order");

}  // namespace

Option seedOption(HeadlessSettings& settings, std::string help) {
  return {"--seed", "N", std::move(help),
          [&settings](const std::string& value) -> std::optional<std::string> {
            // Stored before the check: a refused text leaves the seed empty, even if an earlier
            // one was set.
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

Option fileOption(const std::string& name, std::string help, std::optional<std::string>& file) {
  // The name is captured by value because outputOptions passes a temporary string; `file` is the
  // caller's and is written through the reference.
  return {name, "FILE", std::move(help),
          [name, &file](const std::string& value) -> std::optional<std::string> {
            if (value.empty()) return "option " + name + " needs a file name";
            file = value;
            return std::nullopt;
          }};
}

Option permutationsOption(std::string help, std::int64_t most,
                          std::optional<std::int64_t>& permutations) {
  return {"--permutations", "B", std::move(help),
          [most, &permutations](const std::string& value) -> std::optional<std::string> {
            // `most` must not be negative: the cast would turn -1 into 2^64-1 and lift the limit.
            const auto b = unsignedNumber(value, 0, static_cast<std::uint64_t>(most));
            if (!b)
              return "--permutations needs a whole number from 0 to " + std::to_string(most) +
                     ", not '" + value + "'";
            permutations = static_cast<std::int64_t>(*b);
            return std::nullopt;
          }};
}

OptionTable outputOptions(HeadlessSettings& settings) {
  OptionTable options;
  for (const OutputKind kind : kOutputKinds) {
    const OutputOption option = outputOption(kind);
    options.push_back(fileOption(option.name, option.help, settings.output(kind)));
  }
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
  // Given --pdf before --png, the PNG still comes first.
  for (const OutputKind kind : kOutputKinds)
    if (const std::optional<std::string>& path = settings.output(kind))
      files.push_back({kind, *path});
  return files;
}

}  // namespace shell
