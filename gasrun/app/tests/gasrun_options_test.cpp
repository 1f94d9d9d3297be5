// gasrun's command line: its option table with the shell's outputs. The
// shell's own options (seed, runs, outputs, the permutations' values) and
// the parse itself are tested with the shell.
#include <gtest/gtest.h>

#include <limits>

#include "gasrun/app/gasrun_program.h"

namespace gasrun::app {
namespace {

// What one parse leaves behind: the options write their values into the program and the settings,
// while the line holds the mode and, for unusable arguments, the problem.
struct Parsed {
  GasrunProgram program;
  shell::HeadlessSettings settings;
  shell::CommandLine line;
};

// Parses into a fresh program; returned by pointer since the options are
// bound to the program and the settings.
std::unique_ptr<Parsed> parse(const std::vector<std::string>& arguments) {
  // Both targets need their final address before the options are made; returning the pointer later
  // moves neither.
  auto parsed = std::make_unique<Parsed>();
  parsed->line = shell::parseCommandLine(
      shell::commandLineOptions(gasrunProgram(parsed->program), parsed->settings), arguments);
  return parsed;
}

TEST(GasrunCommandLine, Options) {
  // The seed is 2^64 - 1, the largest value of a 64-bit unsigned integer, so a parse through a
  // signed or a floating type would not return it.
  const auto p = parse({"--headless", "--temperature", "", "--events", "500", "--seed",
                        "18446744073709551615", "--runs", "3", "--report", "r.json"});
  ASSERT_EQ(p->line.mode, shell::Mode::headless) << p->line.problem;
  // An empty temperature is still a usable command line: the text is kept as given, not judged as
  // a number here.
  EXPECT_EQ(p->program.state.temperatureText, "");
  EXPECT_EQ(p->program.state.eventCountText, "500");
  EXPECT_EQ(p->settings.seed, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(p->settings.runs, 3);
  EXPECT_EQ(p->settings.output(shell::OutputKind::report), "r.json");
  EXPECT_FALSE(parse({"--headless"})->settings.seed);
  EXPECT_EQ(p->program.engine, EngineKind::fast);
  // One thread selects an engine of its own; two threads give the same engine as no --threads at
  // all.
  EXPECT_EQ(parse({"--headless", "--threads", "1"})->program.engine, EngineKind::fastOneThread);
  EXPECT_EQ(parse({"--headless", "--threads", "2"})->program.engine, EngineKind::fast);
  EXPECT_FALSE(p->program.permutations) << "the chi-square approximation only";
  EXPECT_EQ(parse({"--headless", "--permutations", "999"})->program.permutations, 999);
}

TEST(GasrunCommandLine, UnusableCommandLines) {
  // The second text of each pair is printed when a check fails. It is not the expected problem
  // text, which only has to be non-empty.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--headless", "--t", "3"}, "rankstep's option given to gasrun"},
      {{"--headless", "--input", "in.txt"}, "rankstep's option given to gasrun"},
      {{"--headless", "--threads", "0"}, "no thread"},
      {{"--headless", "--threads", "3"}, "more threads than the engine has work for"},
      {{"--headless", "--threads", "01"}, "threads not as 1 or 2"},
  };
  for (const auto& [arguments, why] : cases) {
    const auto p = parse(arguments);
    EXPECT_EQ(p->line.mode, shell::Mode::invalid) << why;
    EXPECT_FALSE(p->line.problem.empty()) << why;
  }
}

TEST(GasrunCommandLine, Usage) {
  GasrunProgram program;
  shell::HeadlessSettings settings;
  // The whole text is compared, so the order of the options, the line breaks and the indentation
  // count too.
  EXPECT_EQ(shell::usageText("gasrun", shell::commandLineOptions(gasrunProgram(program), settings)),
            "usage: gasrun [--headless [--temperature TEXT] [--events TEXT] [--seed N] [--runs R]\n"
            "                          [--threads N] [--permutations B] [--png FILE] [--svg FILE]\n"
            "                          [--pdf FILE] [--draw-log FILE] [--report FILE] [--quiet]]\n"
            "       gasrun --help\n"
            "       gasrun --version\n");
}

}  // namespace
}  // namespace gasrun::app
