/*
 * Pins down how command lines are sorted into modes, which values reach their options and how
 * usage and help are worded. Several tests parse through a Fixture, whose options write into its
 * own members, and then look at the mode and at what was stored. The others build a small table
 * from the option makers they test. Cases that look at stored values start from a fresh Fixture or
 * fresh settings, so nothing carries over from the case before.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <map>

#include "shell/headless_settings.h"

namespace shell {
namespace {

using Arguments = std::vector<std::string>;

// A program with a field option, an odd-number option and a data file; the
// values taken are recorded in `taken` and `input`.
struct Fixture {
  std::map<std::string, std::string> taken;
  std::optional<std::string> input;
  HeadlessSettings settings;
  // The options write through this, input and settings, so a table can be used only while its
  // Fixture lives. A handler returns nullopt when it takes the value, or the text of its refusal.
  OptionTable table() {
    OptionTable options = {
        {"--field", "TEXT", "a field's text",
         [this](const std::string& v) -> std::optional<std::string> {
           taken["--field"] = v;
           return std::nullopt;
         }},
        {"--odd", "N", "an odd number",
         [this](const std::string& v) -> std::optional<std::string> {
           // The empty check comes first, since back() on an empty string is undefined. Only the
           // last character decides: "4" gives 4 % 2 == 0 and is refused, "3" is taken.
           if (v.empty() || (v.back() - '0') % 2 == 0) return "--odd needs an odd number";
           taken["--odd"] = v;
           return std::nullopt;
         }},
        fileOption("--input", "the data file", input),
    };
    for (Option& o : outputOptions(settings)) options.push_back(std::move(o));
    return options;
  }
  CommandLine parse(const Arguments& arguments) { return parseCommandLine(table(), arguments); }
};

// A request for help or the version wins over --headless, even after other valid options. An
// unknown option ahead of -h still makes the line invalid, so -h cannot hide it.
TEST(CommandLine, Modes) {
  const std::pair<Arguments, Mode> cases[] = {
      {{}, Mode::window},
      {{"--help"}, Mode::help},
      {{"--headless", "--help"}, Mode::help},
      {{"--version"}, Mode::version},
      {{"--headless", "--field", "3", "--version"}, Mode::version},
      {{"-h"}, Mode::help},
      {{"--headless", "--bogus", "-h"}, Mode::invalid},  // the first fault is told
      {{"--headless"}, Mode::headless},
      {{"--headless", "--quiet"}, Mode::headless},
  };
  for (const auto& [arguments, mode] : cases) EXPECT_EQ(Fixture().parse(arguments).mode, mode);
}

// Each output gets a file name of its own, so that a value landing in the wrong place would show.
TEST(CommandLine, ValuesReachTheirPlaces) {
  Fixture f;
  const CommandLine line = f.parse({"--headless", "--field", "3,5", "--png", "a.png", "--draw-log",
                                    "a.log", "--report", "a.json", "--quiet"});
  // Stops the test here with the parser's own message, since the values below mean nothing on a
  // refused line.
  ASSERT_EQ(line.mode, Mode::headless) << line.problem;
  EXPECT_EQ(f.taken["--field"], "3,5");
  EXPECT_EQ(f.settings.output(OutputKind::png), "a.png");
  EXPECT_EQ(f.settings.output(OutputKind::drawLog), "a.log");
  EXPECT_EQ(f.settings.output(OutputKind::report), "a.json");
  EXPECT_TRUE(f.settings.quiet);
  // No --runs was given, so this is the default.
  EXPECT_EQ(f.settings.runs, 1);

  Fixture defaults;
  ASSERT_EQ(defaults.parse({"--headless"}).mode, Mode::headless);
  // The handler must not run for an option that is absent; that is how a field left alone differs
  // from one that was emptied.
  EXPECT_TRUE(defaults.taken.empty()) << "a field never edited";
  EXPECT_FALSE(defaults.settings.quiet);
  EXPECT_FALSE(defaults.settings.output(OutputKind::png));
}

TEST(CommandLine, FieldTextsAreTakenAsTheyStand) {
  // The value is the next argument whatever it looks like: an emptied field,
  // a negative number, even the name of an option.
  for (const char* text : {"", "-3", "--help", "  7 ", "abc"}) {
    Fixture f;
    // With "--help" as the text, the mode shows whether it was taken as a value or read as an
    // option. Putting --headless last also checks that it may follow the other options.
    const CommandLine line = f.parse({"--field", text, "--headless"});
    ASSERT_EQ(line.mode, Mode::headless) << text;
    EXPECT_EQ(f.taken["--field"], text);
  }
}

// Faults must be found before a handler is called: in the line with --field=3 and then --field 4,
// the first value is good by itself, yet it must not be stored.
TEST(CommandLine, UnusableCommandLinesTakeNoValue) {
  const std::pair<Arguments, const char*> cases[] = {
      {{"--field", "3"}, "options without --headless"},
      {{"--headless", "--field"}, "a value missing at the end"},
      {{"--headless", "--bogus"}, "unknown option"},
      {{"--headless", "in.txt"}, "a positional argument, no file taken"},
      {{"--headless", "--quiet=yes"}, "a value for a flag"},
      {{"--headless", "--field=3", "--field", "4"}, "an option twice, in both forms"},
      {{"--headless", "-f"}, "a short option other than -h"},
      {{"--headless", "--headless"}, "a flag twice"},
      {{"--headless", "--field", "2", "--field", "3"}, "an option twice"},
      {{"--headless", "--png", ""}, "an empty file name"},
      {{"--headless=1"}, "a value for --headless"},
  };
  for (const auto& [arguments, why] : cases) {
    Fixture f;
    const CommandLine line = f.parse(arguments);
    EXPECT_EQ(line.mode, Mode::invalid) << why;
    EXPECT_FALSE(line.problem.empty()) << why;
    EXPECT_TRUE(f.taken.empty()) << why << ": an unusable line changes nothing";
  }
  // Here the line is well formed and the handler refuses the value; its text must arrive in
  // problem unchanged.
  Fixture f;
  const CommandLine refused = f.parse({"--headless", "--odd", "4"});
  EXPECT_EQ(refused.mode, Mode::invalid);
  EXPECT_EQ(refused.problem, "--odd needs an odd number") << "the option's own word";
}

// The largest values that fit must pass and the next one up must be refused: 2^64 - 1 for the seed
// and 2^31 - 1 for the runs. A parser that let the number wrap would turn 18446744073709551616
// into 0 and fail here.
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
  // Signs, blanks and exponents are refused along with overflow, so a number has to consist of
  // digits alone.
  for (const auto& [arguments, why] : cases) {
    HeadlessSettings s;
    EXPECT_EQ(parseCommandLine({seedOption(s), runsOption(s)}, arguments).mode, Mode::invalid)
        << why;
  }
}

TEST(CommandLine, PermutationsOption) {
  // Both ends of the range are allowed, 0 and the most itself. Only the first pair spells out its
  // type: it settles the type of the list, and the second is converted to it.
  for (const auto& [text, b] : {std::pair<const char*, std::int64_t>{"0", 0}, {"1000", 1000}}) {
    // An optional, because 0 is a valid choice and must differ from an option that was not given.
    std::optional<std::int64_t> taken;
    EXPECT_EQ(parseCommandLine({permutationsOption("B", 1000, taken)},
                               {"--headless", "--permutations", text})
                  .mode,
              Mode::headless)
        << text;
    EXPECT_EQ(taken, b) << text;
  }
  const std::pair<const char*, const char*> refused[] = {
      {"-5", "a negative B"},
      {"1e4", "B not a whole number"},
      {"1001", "B above the most"},
      {"", "no B"},
  };
  // One above the most, 1001 against 1000, is refused rather than cut down to it, and a refusal
  // leaves the optional empty.
  for (const auto& [text, why] : refused) {
    std::optional<std::int64_t> taken;
    EXPECT_EQ(parseCommandLine({permutationsOption("B", 1000, taken)},
                               {"--headless", "--permutations", text})
                  .mode,
              Mode::invalid)
        << why;
    EXPECT_FALSE(taken) << why;
  }
}

TEST(CommandLine, UsageWrapsBelowTheFirstOptionAndHelpListsEveryOption) {
  HeadlessSettings settings;
  const OptionTable table = outputOptions(settings);
  // The second line is indented by 24 characters, the length of "usage: prog [--headless ", to
  // stand below the first option. The first line is exactly 80 characters long; another option
  // would not fit in that width.
  EXPECT_EQ(usageText("prog", table),
            "usage: prog [--headless [--png FILE] [--svg FILE] [--pdf FILE] [--draw-log FILE]\n"
            "                        [--report FILE] [--quiet]]\n"
            "       prog --help\n"
            "       prog --version\n");
  const std::string help = helpText("prog", table);
  // rfind with position 0 can match only at the start, so this checks that the help begins with
  // the whole usage text.
  EXPECT_EQ(help.rfind(usageText("prog", table), 0), 0u);
  // The line breaks in the pattern tie it to a whole line, so text added to the description would
  // fail too.
  EXPECT_NE(help.find("\n  --draw-log FILE  every drawing operation, one per line\n"),
            std::string::npos)
      << help;
}

// An equals sign with nothing after it gives an empty value, not a missing one: --field= stores an
// empty text, while --odd= gets as far as its handler and is refused there. Hence the second
// Fixture, which parses a similar line without --odd.
TEST(CommandLine, GnuFormsOfValues) {
  Fixture f;
  const CommandLine line =
      f.parse({"--headless", "--field=3=4", "--odd=", "--png=a.png", "--report", "--x=y"});
  EXPECT_EQ(line.mode, Mode::invalid) << "--odd= is an empty value, refused by the option";
  Fixture g;
  ASSERT_EQ(g.parse({"--headless", "--field=", "--png=a.png", "--report", "--x=y"}).mode,
            Mode::headless);
  EXPECT_EQ(g.taken["--field"], "") << "an emptied field";
  EXPECT_EQ(g.settings.output(OutputKind::png), "a.png");
  EXPECT_EQ(g.settings.output(OutputKind::report), "--x=y")
      << "a value after a blank is taken as it stands";
  Fixture h;
  ASSERT_EQ(h.parse({"--headless", "--field=a=b"}).mode, Mode::headless);
  EXPECT_EQ(h.taken["--field"], "a=b") << "split at the first '='";
}

// The third argument of parseCommandLine names the option that a bare file name stands for.
// Without --headless the name comes back in line.file; with it, the name goes through that option
// into the Fixture's input and line.file stays empty.
TEST(CommandLine, AProgramThatTakesAFileOpensItsWindowOnOneOrReadsItHeadless) {
  struct Case {
    Arguments arguments;
    Mode mode;
    std::optional<std::string> file;   // the window's
    std::optional<std::string> input;  // headless
    const char* why;
  };
  // An empty file or input is an expectation too: the comparisons below fail if a name turns up
  // where none belongs.
  const Case cases[] = {
      {{"data.txt"}, Mode::window, "data.txt", {}, "the file alone"},
      {{"-"}, Mode::invalid, {}, {}, "standard input is no window's file"},
      {{"a.txt", "b.txt"}, Mode::invalid, {}, {}, "two files"},
      {{"a.txt", "--field", "3"}, Mode::invalid, {}, {}, "a file with options"},
      {{}, Mode::window, {}, {}, "no file: the default"},
      {{"--headless", "a.txt"}, Mode::headless, {}, "a.txt", "headless: the file's option"},
      {{"a.txt", "--headless", "--field", "3"}, Mode::headless, {}, "a.txt", "before the options"},
      {{"--headless", "-"}, Mode::headless, {}, "-", "standard input"},
      {{"--headless", "--input", "-"}, Mode::headless, {}, "-", "standard input by the option"},
      {{"--headless", "--", "-x.txt"}, Mode::headless, {}, "-x.txt", "a name after --"},
      {{"--headless", "a.txt", "--input", "b.txt"}, Mode::invalid, {}, {}, "two data files"},
      {{"--headless", "a.txt", "b.txt"}, Mode::invalid, {}, {}, "two positional files"},
  };
  for (const Case& c : cases) {
    Fixture f;
    const CommandLine line = parseCommandLine(f.table(), c.arguments, "--input");
    EXPECT_EQ(line.mode, c.mode) << c.why << ": " << line.problem;
    EXPECT_EQ(line.file, c.file) << c.why;
    EXPECT_EQ(f.input, c.input) << c.why;
    // Headless cases are left out because one of them gives --field a value; in the other modes no
    // handler may have stored one.
    if (c.mode != Mode::headless) {
      EXPECT_TRUE(f.taken.empty()) << c.why;
    }
  }
  // The same line is valid in the table above; here no option is named to take the file.
  EXPECT_EQ(Fixture().parse({"data.txt"}).mode, Mode::invalid) << "a program without a file";
  // The message must name both files and show which of them came by the option.
  Fixture f;
  EXPECT_EQ(
      parseCommandLine(f.table(), {"--headless", "a.txt", "--input", "b.txt"}, "--input").problem,
      "the data file is given twice: 'a.txt' and --input 'b.txt'");
  // The file appears twice in the usage, once among the headless options and once alone for the
  // window.
  const std::string help = helpText("prog", f.table(), "--input");
  EXPECT_NE(help.find("[--quiet] [FILE]]\n       prog [FILE]\n"), std::string::npos) << help;
  EXPECT_NE(help.find("--option=VALUE"), std::string::npos) << help;
}

}  // namespace
}  // namespace shell
