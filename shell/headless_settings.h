// What the headless mode takes besides the edit fields' texts: the seeds and
// number of presses, the output files, quiet. The options that set them are
// the shell's; a program's option table takes those that apply to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/command_line.h"

namespace shell {

struct HeadlessSettings {
  std::optional<std::uint64_t> seed;  // seed of the first press, +1 for each further
  std::int32_t runs = 1;              // presses of the button
  std::optional<std::string> png;
  std::optional<std::string> svg;
  std::optional<std::string> pdf;
  std::optional<std::string> drawLog;
  std::optional<std::string> report;
  bool quiet = false;
};

// --seed N: a whole number from 0 to 2^64-1.
Option seedOption(HeadlessSettings& settings);
// --runs R: a whole number from 1 to 2^31-1.
Option runsOption(HeadlessSettings& settings);
// --png, --svg, --pdf, --draw-log, --report (file names, not empty) and --quiet, which
// every program takes, after its own options.
OptionTable outputOptions(HeadlessSettings& settings);

// An option whose value is a file name, stored in `file`; an empty name is
// refused.
Option fileOption(std::string name, std::string help, std::optional<std::string>& file);

// One output file of the headless mode: the option that names it and the
// path.
struct OutputFile {
  std::string option;  // "--png"
  std::string path;
};

// The output files the settings name, in the order of outputOptions.
std::vector<OutputFile> outputFiles(const HeadlessSettings& settings);

}  // namespace shell
