// What the headless mode takes besides the edit fields' texts: the seeds and
// number of presses, the output files, quiet. The options that set them are
// the shell's; a program's option table takes those that apply to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "shell/command_line.h"

namespace shell {

// The files the headless mode writes. A new kind is an enumerator here and
// a row in kOutputKinds; the compiler then asks for its option
// (outputOption) and for what it writes (the headless runner's switch).
enum class OutputKind { png, svg, pdf, drawLog, report };

// Every kind, in the order of the usage (and of the enumeration).
inline constexpr OutputKind kOutputKinds[] = {OutputKind::png, OutputKind::svg, OutputKind::pdf,
                                              OutputKind::drawLog, OutputKind::report};

struct OutputOption {
  const char* name = nullptr;  // "--png"
  const char* help = nullptr;  // its line in --help
};

// The option that names an output of the kind; none (null texts) for a
// value that is no kind.
constexpr OutputOption outputOption(OutputKind kind) {
  switch (kind) {
    case OutputKind::png:
      return {"--png",
              "the drawing as the last run left it, its result line beneath, as a PNG image"};
    case OutputKind::svg:
      return {"--svg", "the same picture as SVG vector graphics"};
    case OutputKind::pdf:
      return {"--pdf", "the same picture as a one-page PDF"};
    case OutputKind::drawLog:
      return {"--draw-log", "every drawing operation, one per line"};
    case OutputKind::report:
      return {"--report", "a JSON summary of the last run"};
  }
  return {};
}

struct HeadlessSettings {
  std::optional<std::uint64_t> seed;  // seed of the first press, +1 for each further
  std::int32_t runs = 1;              // presses of the button
  // The output files named, by kind; none where the option is absent.
  std::array<std::optional<std::string>, std::size(kOutputKinds)> outputs{};
  bool quiet = false;

  std::optional<std::string>& output(OutputKind kind) {
    return outputs[static_cast<std::size_t>(kind)];
  }
  const std::optional<std::string>& output(OutputKind kind) const {
    return outputs[static_cast<std::size_t>(kind)];
  }
};

// --seed N: a whole number from 0 to 2^64-1; `help` says what it seeds.
Option seedOption(HeadlessSettings& settings,
                  std::string help =
                      "seed of the first run (otherwise the clock), +1 for each "
                      "further run");
// --runs R: a whole number from 1 to 2^31-1.
Option runsOption(HeadlessSettings& settings);
// An option for each output kind (file names, not empty) and --quiet, which
// every program takes, after its own options.
OptionTable outputOptions(HeadlessSettings& settings);

// An option whose value is a file name, stored in `file`; an empty name is
// refused.
Option fileOption(const std::string& name, std::string help, std::optional<std::string>& file);

// --permutations B: the random permutations behind a p-value, a whole
// number from 0 to `most`, stored in `permutations`; `help` says whose.
Option permutationsOption(std::string help, std::int64_t most,
                          std::optional<std::int64_t>& permutations);

// One output file of the headless mode: its kind and the path.
struct OutputFile {
  OutputKind kind = OutputKind::png;
  std::string path;
};

// The output files the settings name, in the order of kOutputKinds.
std::vector<OutputFile> outputFiles(const HeadlessSettings& settings);

}  // namespace shell
