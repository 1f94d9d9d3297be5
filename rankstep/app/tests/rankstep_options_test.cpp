// rankstep's command line: its option table with the shell's outputs. The
// shell's own options (seed, outputs, files, the permutations' values) and
// the parse itself are tested with the shell.
#include "rankstep/app/rankstep_options.h"

#include <gtest/gtest.h>

#include "rankstep/app/rankstep_program.h"

namespace rankstep::app {
namespace {

// What one parse leaves behind: the options write their values into program and settings, and line
// holds the mode and, for a refused command line, the problem.
struct Parsed {
  RankstepProgram program;
  shell::HeadlessSettings settings;
  shell::CommandLine line;
};

// The options are bound to members of the Parsed object, so it lives on the heap and keeps its
// address when the pointer is returned.
std::unique_ptr<Parsed> parse(const std::vector<std::string>& arguments) {
  auto parsed = std::make_unique<Parsed>();
  // The program's options are joined with the shell's before the parse. The last argument names
  // the option that a bare FILE stands for, so "data.csv" alone ends up in program.input.
  parsed->line = shell::parseCommandLine(
      shell::commandLineOptions(rankstepProgram(parsed->program), parsed->settings), arguments,
      "--input");
  return parsed;
}

TEST(RankstepCommandLine, Options) {
  const auto p = parse({"--headless", "--t", "3,5", "--input", "data.txt", "--png", "a.png",
                        "--draw-log", "a.log", "--report", "a.json", "--quiet"});
  // Stops here with the parser's message, since the values below mean nothing after a refused
  // line.
  ASSERT_EQ(p->line.mode, shell::Mode::headless) << p->line.problem;
  // The field's text is kept as typed; the parse does not turn "3,5" into a number.
  EXPECT_EQ(p->program.state.vectorLengthText, "3,5");
  EXPECT_EQ(p->program.input, "data.txt");
  EXPECT_EQ(p->program.dataPath(), "data.txt");
  EXPECT_EQ(p->settings.output(shell::OutputKind::png), "a.png");
  EXPECT_EQ(p->settings.output(shell::OutputKind::drawLog), "a.log");
  EXPECT_EQ(p->settings.output(shell::OutputKind::report), "a.json");
  EXPECT_TRUE(p->settings.quiet);
  // Stays at its default, as --runs is refused for rankstep.
  EXPECT_EQ(p->settings.runs, 1);

  // The seed and number of the verdict's permutations.
  const auto seeded = parse({"--headless", "--seed", "7", "--permutations", "0"});
  ASSERT_EQ(seeded->line.mode, shell::Mode::headless) << seeded->line.problem;
  EXPECT_EQ(seeded->settings.seed, 7u);
  EXPECT_EQ(seeded->program.permutations, 0);
  // The largest number taken; one more is refused in UnusableCommandLines.
  EXPECT_EQ(parse({"--headless", "--permutations", "100000000"})->program.permutations, 100000000);

  // Options not given leave their optionals empty, so a missing seed differs from seed 0 and
  // missing permutations from an explicit 0. Only dataPath() fills in a name, in.txt, while input
  // itself stays unset.
  const auto defaults = parse({"--headless"});
  EXPECT_EQ(defaults->program.state.vectorLengthText, "") << "a field never edited";
  EXPECT_FALSE(defaults->program.input);
  EXPECT_EQ(defaults->program.dataPath(), "in.txt");
  EXPECT_FALSE(defaults->settings.quiet);
  EXPECT_FALSE(defaults->settings.seed);
  EXPECT_FALSE(defaults->program.permutations) << "B where needed";
}

// How the data file is read: a positional FILE or "-", and a table's
// column with its options, in either order.
TEST(RankstepCommandLine, TheDataFileAndItsTable) {
  const auto plain = parse({"--headless", "data.csv", "--t=3"});
  ASSERT_EQ(plain->line.mode, shell::Mode::headless) << plain->line.problem;
  EXPECT_EQ(plain->program.dataPath(), "data.csv");
  EXPECT_EQ(plain->program.state.vectorLengthText, "3");
  EXPECT_FALSE(plain->program.table) << "numbers one after the other";

  // --delimiter comes before --column and the other table options after it, so none may depend on
  // the column being known already. "-" is taken as the file, not as an option.
  const auto named = parse({"--headless", "--delimiter", ";", "--column=Wert in s", "-",
                            "--decimal-comma", "--skip-missing"});
  ASSERT_EQ(named->line.mode, shell::Mode::headless) << named->line.problem;
  EXPECT_EQ(named->program.dataPath(), "-");
  ASSERT_TRUE(named->program.table);
  EXPECT_EQ(named->program.table->columnName, "Wert in s");
  EXPECT_EQ(named->program.table->delimiter, platform::Delimiter::semicolon);
  EXPECT_TRUE(named->program.table->decimalComma);
  EXPECT_TRUE(named->program.table->skipMissing);
  EXPECT_FALSE(named->program.table->header) << "found from the first rows";
  // With a column given, the check made after the parse has nothing to report.
  EXPECT_FALSE(rankstepOptionsProblem(named->program));

  // A numeric column argument goes to columnNumber and leaves columnName empty; "Wert in s" above
  // went to the name.
  const auto numbered = parse({"--headless", "--column", "2", "--delimiter", "tab"});
  ASSERT_TRUE(numbered->program.table);
  EXPECT_EQ(numbered->program.table->columnNumber, 2);
  EXPECT_TRUE(numbered->program.table->columnName.empty());
  EXPECT_EQ(numbered->program.table->delimiter, platform::Delimiter::tab);

  // A table's option without a column is refused after the parse.
  const auto alone = parse({"--headless", "--decimal-comma"});
  // The parse itself succeeds, because a --column could still follow; only the finished line shows
  // that it is missing, so callers have to ask rankstepOptionsProblem as well.
  ASSERT_EQ(alone->line.mode, shell::Mode::headless);
  EXPECT_EQ(rankstepOptionsProblem(alone->program),
            "--decimal-comma is taken with --column N|NAME (for numbers one a line: --column 1)");
}

TEST(RankstepCommandLine, UnusableCommandLines) {
  // Each case pairs the arguments with the reason shown when its check fails. All of them are
  // refused by the parse itself, unlike the lone --decimal-comma above.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--headless", "--events", "1"}, "gasrun's option given to rankstep"},
      {{"--headless", "--runs", "2"}, "gasrun's option given to rankstep"},
      {{"--headless", "--permutations", "100000001"}, "B above the most"},
      {{"--headless", "--column", "0"}, "column 0"},
      {{"--headless", "--column", ""}, "no column"},
      {{"--headless", "--delimiter", "|"}, "an unknown delimiter"},
  };
  for (const auto& [arguments, why] : cases) {
    const auto p = parse(arguments);
    EXPECT_EQ(p->line.mode, shell::Mode::invalid) << why;
    EXPECT_FALSE(p->line.problem.empty()) << why;
  }
}

// Compares the whole text, so adding, renaming or reordering an option, or a different line break,
// has to be followed here. Nothing is parsed; program and settings only give the options something
// to bind to.
TEST(RankstepCommandLine, Usage) {
  RankstepProgram program;
  shell::HeadlessSettings settings;
  EXPECT_EQ(
      shell::usageText("rankstep", shell::commandLineOptions(rankstepProgram(program), settings),
                       "--input"),
      "usage: rankstep [--headless [--t TEXT] [--input FILE] [--column N|NAME]\n"
      "                            [--delimiter tab|space|,|;] [--decimal-comma] [--skip-missing]\n"
      "                            [--fit] [--seed N] [--permutations B] [--png FILE]\n"
      "                            [--svg FILE] [--pdf FILE] [--draw-log FILE] [--report FILE]\n"
      "                            [--quiet] [FILE]]\n"
      "       rankstep [FILE]\n"
      "       rankstep --help\n"
      "       rankstep --version\n");
}

}  // namespace
}  // namespace rankstep::app
