#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <map>

#include "shell/headless_settings.h"

namespace shell {
namespace {

using Arguments = std::vector<std::string>;

// A program with one field option and one flag; the values taken are
// recorded in `taken`.
struct Fixture {
  std::map<std::string, std::string> taken;
  HeadlessSettings settings;
  OptionTable table() {
    OptionTable options = {
        {"--field", "TEXT", "a field's text",
         [this](const std::string& v) -> std::optional<std::string> {
           taken["--field"] = v;
           return std::nullopt;
         }},
        {"--odd", "N", "an odd number",
         [this](const std::string& v) -> std::optional<std::string> {
           if (v.empty() || (v.back() - '0') % 2 == 0) return "--odd needs an odd number";
           taken["--odd"] = v;
           return std::nullopt;
         }},
    };
    for (Option& o : outputOptions(settings)) options.push_back(std::move(o));
    return options;
  }
  CommandLine parse(const Arguments& arguments) { return parseCommandLine(table(), arguments); }
};

TEST(CommandLine, Modes) {
  const std::pair<Arguments, Mode> cases[] = {
      {{}, Mode::window},
      {{"--help"}, Mode::help},
      {{"--headless", "--help"}, Mode::help},
      {{"--version"}, Mode::version},
      {{"--headless", "--field", "3", "--version"}, Mode::version},
      {{"--headless"}, Mode::headless},
      {{"--headless", "--quiet"}, Mode::headless},
  };
  for (const auto& [arguments, mode] : cases) EXPECT_EQ(Fixture().parse(arguments).mode, mode);
}

TEST(CommandLine, ValuesReachTheirPlaces) {
  Fixture f;
  const CommandLine line = f.parse({"--headless", "--field", "3,5", "--png", "a.png", "--draw-log",
                                    "a.log", "--report", "a.json", "--quiet"});
  ASSERT_EQ(line.mode, Mode::headless) << line.problem;
  EXPECT_EQ(f.taken["--field"], "3,5");
  EXPECT_EQ(f.settings.png, "a.png");
  EXPECT_EQ(f.settings.drawLog, "a.log");
  EXPECT_EQ(f.settings.report, "a.json");
  EXPECT_TRUE(f.settings.quiet);
  EXPECT_EQ(f.settings.runs, 1);

  Fixture defaults;
  ASSERT_EQ(defaults.parse({"--headless"}).mode, Mode::headless);
  EXPECT_TRUE(defaults.taken.empty()) << "a field never edited";
  EXPECT_FALSE(defaults.settings.quiet);
  EXPECT_FALSE(defaults.settings.png);
}

TEST(CommandLine, FieldTextsAreTakenAsTheyStand) {
  // The value is the next argument whatever it looks like: an emptied field,
  // a negative number, even the name of an option.
  for (const char* text : {"", "-3", "--help", "  7 ", "abc"}) {
    Fixture f;
    const CommandLine line = f.parse({"--field", text, "--headless"});
    ASSERT_EQ(line.mode, Mode::headless) << text;
    EXPECT_EQ(f.taken["--field"], text);
  }
}

TEST(CommandLine, UnusableCommandLinesTakeNoValue) {
  const std::pair<Arguments, const char*> cases[] = {
      {{"--field", "3"}, "options without --headless"},
      {{"--headless", "--field"}, "a value missing at the end"},
      {{"--headless", "--bogus"}, "unknown option"},
      {{"--headless", "in.txt"}, "positional argument"},
      {{"--headless", "--field=3"}, "no --name=value form"},
      {{"--headless", "--headless"}, "a flag twice"},
      {{"--headless", "--field", "2", "--field", "3"}, "an option twice"},
      {{"--headless", "--png", ""}, "an empty file name"},
  };
  for (const auto& [arguments, why] : cases) {
    Fixture f;
    const CommandLine line = f.parse(arguments);
    EXPECT_EQ(line.mode, Mode::invalid) << why;
    EXPECT_FALSE(line.problem.empty()) << why;
    EXPECT_TRUE(f.taken.empty()) << why << ": an unusable line changes nothing";
  }
  Fixture f;
  const CommandLine refused = f.parse({"--headless", "--odd", "4"});
  EXPECT_EQ(refused.mode, Mode::invalid);
  EXPECT_EQ(refused.problem, "--odd needs an odd number") << "the option's own word";
}

TEST(CommandLine, SeedAndRunsOptions) {
  HeadlessSettings settings;
  const OptionTable table = {seedOption(settings), runsOption(settings)};
  const CommandLine line = parseCommandLine(
      table, {"--headless", "--seed", "18446744073709551615", "--runs", "2147483647"});
  ASSERT_EQ(line.mode, Mode::headless) << line.problem;
  EXPECT_EQ(settings.seed, 18446744073709551615u);
  EXPECT_EQ(settings.runs, 2147483647);

  const std::pair<Arguments, const char*> cases[] = {
      {{"--headless", "--seed", "-1"}, "a negative seed"},
      {{"--headless", "--seed", "18446744073709551616"}, "a seed beyond 64 bits"},
      {{"--headless", "--seed", ""}, "an empty seed"},
      {{"--headless", "--seed", "1e3"}, "a seed not in digits"},
      {{"--headless", "--runs", "0"}, "no run"},
      {{"--headless", "--runs", "2147483648"}, "runs beyond 32 bits"},
      {{"--headless", "--runs", " 2"}, "runs with a blank"},
  };
  for (const auto& [arguments, why] : cases) {
    HeadlessSettings s;
    EXPECT_EQ(parseCommandLine({seedOption(s), runsOption(s)}, arguments).mode, Mode::invalid)
        << why;
  }
}

TEST(CommandLine, UsageWrapsBelowTheFirstOptionAndHelpListsEveryOption) {
  HeadlessSettings settings;
  const OptionTable table = outputOptions(settings);
  EXPECT_EQ(usageText("prog", table),
            "usage: prog [--headless [--png FILE] [--svg FILE] [--pdf FILE] [--draw-log FILE]\n"
            "                        [--report FILE] [--quiet]]\n"
            "       prog --help\n"
            "       prog --version\n");
  const std::string help = helpText("prog", table);
  EXPECT_EQ(help.rfind(usageText("prog", table), 0), 0u);
  EXPECT_NE(help.find("\n  --draw-log FILE  every drawing operation, one per line\n"),
            std::string::npos)
      << help;
}

TEST(CommandLine, AProgramThatTakesAFileOpensItsWindowOnOne) {
  struct Case {
    Arguments arguments;
    Mode mode;
    std::optional<std::string> file;
    const char* why;
  };
  const Case cases[] = {
      {{"data.txt"}, Mode::window, "data.txt", "the file alone"},
      {{"-"}, Mode::invalid, {}, "an option-like name is an unknown option"},
      {{"a.txt", "b.txt"}, Mode::invalid, {}, "two files"},
      {{"a.txt", "--field", "3"}, Mode::invalid, {}, "a file with options"},
      {{"--headless", "a.txt"}, Mode::invalid, {}, "headless takes its file as an option"},
      {{}, Mode::window, {}, "no file: the default"},
  };
  for (const Case& c : cases) {
    Fixture f;
    const CommandLine line = parseCommandLine(f.table(), c.arguments, true);
    EXPECT_EQ(line.mode, c.mode) << c.why;
    EXPECT_EQ(line.file, c.file) << c.why;
    EXPECT_TRUE(f.taken.empty()) << c.why;
  }
  EXPECT_EQ(Fixture().parse({"data.txt"}).mode, Mode::invalid) << "a program without a file";
}

}  // namespace
}  // namespace shell
