/*
 * Checks how the arguments of either program become a mode, a set of options and, for an unusable
 * line, a problem text. Each test hands parseCommandLine() the program's kind and the arguments
 * without the program's name, then reads the CommandLine it returns. Texts for the form's fields
 * pass through unconverted, while the seed and the number of runs are checked during parsing. No
 * window is opened and no run is started.
 */
#include "desktop/headless_options.h"

#include <gtest/gtest.h>

#include <limits>

namespace desktop {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLine, ModesOfBothPrograms) {
  struct Case {
    ProgramKind kind;
    Arguments arguments;
    Mode mode;
  };
  // No arguments at all means the window, and --help wins even when --headless stands before it.
  const Case cases[] = {
      {ProgramKind::rankstep, {}, Mode::window},
      {ProgramKind::gasrun, {}, Mode::window},
      {ProgramKind::rankstep, {"--help"}, Mode::help},
      {ProgramKind::gasrun, {"--headless", "--help"}, Mode::help},
      {ProgramKind::rankstep, {"--headless"}, Mode::headless},
      {ProgramKind::gasrun, {"--headless", "--quiet"}, Mode::headless},
  };
  for (const Case& c : cases) EXPECT_EQ(parseCommandLine(c.kind, c.arguments).mode, c.mode);
}

TEST(CommandLine, RankstepOptions) {
  const CommandLine line = parseCommandLine(
      ProgramKind::rankstep, {"--headless", "--t", "3,5", "--input", "data.txt", "--png", "a.png",
                              "--draw-log", "a.log", "--report", "a.json", "--quiet"});
  ASSERT_EQ(line.mode, Mode::headless) << line.problem;
  const HeadlessOptions& o = line.options;
  EXPECT_EQ(o.t, "3,5");
  EXPECT_EQ(o.input, "data.txt");
  EXPECT_EQ(o.png, "a.png");
  EXPECT_EQ(o.drawLog, "a.log");
  EXPECT_EQ(o.report, "a.json");
  EXPECT_TRUE(o.quiet);
  // Not given on this line, so this is the default.
  EXPECT_EQ(o.runs, 1);

  // An option left out stays without a value, which differs from one given as an empty text.
  const HeadlessOptions defaults = parseCommandLine(ProgramKind::rankstep, {"--headless"}).options;
  EXPECT_FALSE(defaults.t) << "a field never edited";
  EXPECT_FALSE(defaults.input);
  EXPECT_FALSE(defaults.quiet);
}

TEST(CommandLine, FieldTextsAreTakenAsTheyStand) {
  // The value is the next argument whatever it looks like: an emptied field,
  // a negative number, even the name of an option.
  for (const char* text : {"", "-3", "--help", "  7 ", "abc"}) {
    // The text stands before --headless on purpose: if "--help" were read as an option here, the
    // mode would be help and not headless.
    const CommandLine line = parseCommandLine(ProgramKind::rankstep, {"--t", text, "--headless"});
    ASSERT_EQ(line.mode, Mode::headless) << text;
    EXPECT_EQ(line.options.t, text);
  }
}

TEST(CommandLine, GasrunOptions) {
  const CommandLine line = parseCommandLine(
      ProgramKind::gasrun, {"--headless", "--temperature", "", "--events", "500", "--seed",
                            "18446744073709551615", "--runs", "3", "--report", "r.json"});
  ASSERT_EQ(line.mode, Mode::headless) << line.problem;
  // Present but empty, as when the user clears the field.
  EXPECT_EQ(line.options.temperature, "");
  EXPECT_EQ(line.options.events, "500");
  // The largest seed, 2^64 - 1, must arrive without loss; one more is refused in the test below.
  EXPECT_EQ(line.options.seed, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(line.options.runs, 3);
  EXPECT_EQ(line.options.report, "r.json");
  EXPECT_FALSE(parseCommandLine(ProgramKind::gasrun, {"--headless"}).options.seed);
}

TEST(CommandLine, UnusableCommandLines) {
  struct Case {
    ProgramKind kind;
    Arguments arguments;
    const char* why;
  };
  const auto r = ProgramKind::rankstep;
  const auto g = ProgramKind::gasrun;
  // The limits are met exactly: 2147483648 is 2^31, one more than a signed 32-bit integer holds.
  // An empty text is refused for a file name or a seed, though --t and --temperature accept it,
  // and the blank in " 2" is refused though a field's text may have blanks.
  const Case cases[] = {
      {r, {"--t", "3"}, "options without --headless"},
      {r, {"--headless", "--t"}, "a value missing at the end"},
      {r, {"--headless", "--bogus"}, "unknown option"},
      {r, {"--headless", "in.txt"}, "positional argument"},
      {r, {"--headless", "--t=3"}, "no --name=value form"},
      {r, {"--headless", "--seed", "1"}, "gasrun's option given to rankstep"},
      {g, {"--headless", "--t", "3"}, "rankstep's option given to gasrun"},
      {r, {"--headless", "--headless"}, "a flag twice"},
      {r, {"--headless", "--t", "2", "--t", "3"}, "an option twice"},
      {r, {"--headless", "--input", ""}, "an empty file name"},
      {r, {"--headless", "--png", ""}, "an empty file name"},
      {g, {"--headless", "--seed", "-1"}, "a negative seed"},
      {g, {"--headless", "--seed", "18446744073709551616"}, "a seed beyond 64 bits"},
      {g, {"--headless", "--seed", ""}, "an empty seed"},
      {g, {"--headless", "--seed", "1e3"}, "a seed not in digits"},
      {g, {"--headless", "--runs", "0"}, "no run"},
      {g, {"--headless", "--runs", "2147483648"}, "runs beyond 32 bits"},
      {g, {"--headless", "--runs", " 2"}, "runs with a blank"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parseCommandLine(c.kind, c.arguments);
    EXPECT_EQ(line.mode, Mode::invalid) << c.why;
    // An invalid line must also say what is wrong, since the tests above print that text when they
    // fail.
    EXPECT_FALSE(line.problem.empty()) << c.why;
  }
}

}  // namespace
}  // namespace desktop
