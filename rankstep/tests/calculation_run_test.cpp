/*
 * Runs the whole calculation through button1Click, as a press of the button would, and checks what
 * was drawn, what the result recorded and what stayed in the state. press writes the content to a
 * temporary file, draws onto a text log and turns a UserError into a plain value. frameEnd and
 * summaryStart then cut that log into frame, chart line and summary. Expected numbers are worked
 * out by hand or recounted by the literal classification. The caller owns the state, so a test can
 * press several times on the same one to see what carries over.
 */
#include "rankstep/calculation_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "patterntest/classification.h"
#include "patterntest/literal_classification.h"
#include "platform/data_file.h"
#include "platform/draw_log.h"
#include "platform/user_error.h"

namespace rankstep {
namespace {

namespace fs = std::filesystem;

// A directory of its own for one press, removed with its content on destruction. Copying is
// deleted because two owners would both remove the same path.
class TempDirectory {
 public:
  TempDirectory() {
    // mkdtemp replaces the six X in place, so the template has to be a writable string and not a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "rankstep-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDirectory() { fs::remove_all(path_); }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  std::string write(const std::string& content) const {
    const fs::path file = path_ / "in.txt";
    // Binary mode keeps CR, LF and Ctrl-Z as the test wrote them. The unnamed stream closes at the
    // end of this statement, so the file is complete before its path is handed out.
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }
  // Nothing creates this name, so opening it gives the missing-file case.
  std::string missing() const { return (path_ / "absent.txt").string(); }

 private:
  fs::path path_;
};

// count whole numbers, a scrambled sequence with repeats, each followed by
// `separator`.
std::string numbers(int count, const std::string& separator = "\n") {
  std::string text;
  // 1009 is prime, so the values run through 0..1008 without a repeat for the first 1009 numbers
  // (856, 703, ...) and then start over. 1001 numbers hold no equal values, 1251 do. The separator
  // also follows the last number, so text appended by a caller begins a new value.
  for (int i = 1; i <= count; ++i) text += std::to_string(i * 7919 % 1009) + separator;
  return text;
}

// `pair` must bring its own line end or blank, as nothing is put between the repeats.
std::string pairs(int count, const char* pair) {
  std::string text;
  for (int i = 0; i < count; ++i) text += pair;
  return text;
}

// Both result and error can be filled: after a failure the result still holds the steps reached
// before it.
struct Outcome {
  std::vector<std::string> lines;  // the draw log
  RunResult result;
  std::optional<std::string> error;
};

// One press of the button on `state` with the data file's content (none: a
// missing file).
Outcome press(RankstepState& state, const std::optional<std::string>& content,
              const std::string& separator = ".",
              const std::optional<platform::TableOptions>& table = std::nullopt) {
  // Must outlive the call below, since its destructor deletes the data file.
  TempDirectory directory;
  const std::string path = content ? directory.write(*content) : directory.missing();
  std::ostringstream log;
  platform::DrawLogCanvas canvas(log);
  Outcome outcome;
  try {
    // The result is passed by pointer and filled during the run, so it survives the exception.
    // Exceptions other than UserError are not caught here and fail the test.
    button1Click(state, canvas, {.decimalSeparator = separator, .dataPath = path, .table = table},
                 &outcome.result);
  } catch (const platform::UserError& error) {
    // Kept in the wording of the message box, which is the form the expectations use.
    outcome.error = platform::messageBoxText(error.what());
  }
  std::istringstream lines(log.str());
  for (std::string line; std::getline(lines, line);) outcome.lines.push_back(line);
  return outcome;
}

// Where the frame ends and the summary begins in a run's log.
std::ptrdiff_t frameEnd(const std::vector<std::string>& lines) {
  // The label at 506, 195 is taken as the frame's last operation; the position after it is
  // returned, or -1 when no frame was drawn.
  const auto last = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("text 506 195 ", 0) == 0;
  });
  return last == lines.end() ? -1 : last - lines.begin() + 1;
}
std::ptrdiff_t summaryStart(const std::vector<std::string>& lines) {
  // Without a summary this gives lines.size(), so callers compare with the size before indexing.
  const auto red = std::find(lines.begin(), lines.end(), "font-color 255 0 0");
  return red - lines.begin();
}

TEST(CalculationRun, HandCountedPairsGiveTwoTestsJoinedByALine) {
  // t = 2, 1251 values. Test 1 (n = 1000, k = 500): 260 rising, 240 falling
  // pairs, e = 250, S = 2 * 10^2 / 250 = 0.8, P = 0.799 * 50 / 5.023 = 7.95,
  // y = 193. Test 2 (n = 1250, k = 625): 125 more rising pairs, 385 : 240,
  // e = 312.5, S = 2 * 72.5^2 / 312.5 = 33.64, P = 334.85, y = -134. The
  // 1251st value takes part in no test.
  const std::string data = pairs(260, "1 2\n") + pairs(240, "2 1\n") + pairs(125, "3 4\n") + "9\n";
  RankstepState state;
  const Outcome outcome = press(state, data);
  ASSERT_FALSE(outcome.error) << *outcome.error;

  // Everything after the frame is compared at once, so an extra or reordered operation fails too.
  const std::vector<std::string> chartAndSummary(outcome.lines.begin() + frameEnd(outcome.lines),
                                                 outcome.lines.end());
  // The second point's column is 1250 / 250 + 50 = 55. The wide gaps in the first text are where
  // the two counts are drawn over it, and one test of two outside gives the share 0.5.
  const std::vector<std::string> expected = {
      "move 50 193",
      "line 55 -134",
      "font-color 255 0 0",
      "text 50 310 Berechnungen wurden für              Daten durchgeführt. Es wurden        "
      "      Tests berechnet",
      "text 180 310 1251",
      "text 370 310 2",
      "text 50 325 1",
      "text 70 325 Testwerte liegen ausserhalb des Annahmebandes  (Anteil =",
      "text 412 325 )",
      "text 360 325 0.5",
      "font-color 0 0 0",
  };
  EXPECT_EQ(chartAndSummary, expected);

  const RunResult& r = outcome.result;
  EXPECT_EQ(r.t, 2);
  EXPECT_EQ(r.valueCount, 1251);
  EXPECT_EQ(r.testCount, 2);
  EXPECT_EQ(r.outsideCount, 1);
  EXPECT_EQ(r.shareText, "0.5");
  EXPECT_FALSE(r.error);
  ASSERT_EQ(r.tests.size(), 2u);
  EXPECT_EQ(r.tests[0].n, 1000);
  EXPECT_EQ(r.tests[0].k, 500);
  EXPECT_NEAR(static_cast<double>(r.tests[0].statistic), 0.8, 1e-15);
  EXPECT_EQ(r.tests[0].statisticText, "0.8");
  // The distance from the band's lower limit times its height: 0.799 * 50 = 39.95, divided by the
  // band's width 5.023.
  EXPECT_NEAR(static_cast<double>(r.tests[0].position), 39.95 / 5.023, 1e-12);
  EXPECT_EQ(r.tests[0].y, 193);
  EXPECT_TRUE(r.tests[0].inside);
  EXPECT_EQ(r.tests[1].n, 1250);
  EXPECT_EQ(r.tests[1].k, 625);
  EXPECT_NEAR(static_cast<double>(r.tests[1].statistic), 33.64, 1e-13);
  EXPECT_EQ(r.tests[1].statisticText, "33.64");
  EXPECT_EQ(r.tests[1].y, -134);
  EXPECT_FALSE(r.tests[1].inside);
  // The loop steps once more after the test at 1250 and stops because 1500 is not below 1251.
  EXPECT_EQ(state.prefixLength, 1500);  // the first n not tested
  EXPECT_EQ(state.classification.vectorCount, 625);
}

TEST(CalculationRun, EvenCountsLieBelowTheBandButOnTheLowerLine) {
  // 250 rising and 250 falling pairs: S = 0 < 0.001, outside; P = -0.001 *
  // 50 / 5.023 = -0.00995 truncates towards zero, so the point stands on
  // the lower band line y = 200, not below it.
  RankstepState state;
  // The closing 5 is value 1001. A test at n needs more than n values, so without it there would
  // be no test at all.
  const Outcome outcome = press(state, pairs(250, "1 2\n") + pairs(250, "2 1\n") + "5\n");
  ASSERT_FALSE(outcome.error) << *outcome.error;
  ASSERT_EQ(outcome.result.tests.size(), 1u);
  const TestPoint& test = outcome.result.tests[0];
  EXPECT_EQ(test.statistic, 0.0L);
  EXPECT_EQ(test.statisticText, "0");
  EXPECT_LT(test.position, 0.0L);
  EXPECT_EQ(test.y, 200);
  EXPECT_FALSE(test.inside);
  // The one test is outside, hence 1 / 1: counts that are too even lie outside the band just as
  // uneven ones do.
  EXPECT_EQ(outcome.result.shareText, "1");
}

TEST(CalculationRun, HandClassifiedVectorsOfLengthThree) {
  // t = 3, 1001 values: one test at n = 1000 on the 333 vectors of values
  // 1..999. Patterns classified by hand: 0.5 0.2 0.9 is class
  // 5, 0.2 0.9 0.5 class 3, 2 1 1 class 2, 5 5 5 class 6. Counts (0, 111,
  // 55, 0, 56, 111) against e = 55.5: S = 4 * 55.5 + 2 * 0.25 / 55.5 =
  // 222.009009..., P = (S - 0.831) * 50 / 12.001 = 921.498, y = -721.
  const std::string data = pairs(56, "0.5 0.2 0.9\n") + pairs(55, "0.2 0.9 0.5\n") +
                           pairs(111, "2 1 1\n") + pairs(111, "5 5 5\n") + "1e300 -1e300\n";
  // The last line supplies values 1000 and 1001. Value 1001 lets the test at n = 1000 run; value
  // 1000 is within that n but belongs to no whole vector, as 1000 div 3 = 333 uses 999 values. The
  // extreme numbers must therefore leave the counts alone.
  RankstepState state;
  // The length reaches the run as field text; the press parses it.
  edit1Change(state, "3");
  const Outcome outcome = press(state, data);
  ASSERT_FALSE(outcome.error) << *outcome.error;
  const RunResult& r = outcome.result;
  ASSERT_EQ(r.tests.size(), 1u);
  EXPECT_EQ(r.tests[0].k, 333);
  // Classes without a vector are listed with 0, and the counts add up to 333, so e = 333 / 6 =
  // 55.5.
  const patterntest::ClassCounts expectedCounts = {{1, 0}, {2, 111}, {3, 55},
                                                   {4, 0}, {5, 56},  {6, 111}};
  EXPECT_EQ(state.classification.classCounts, expectedCounts);
  EXPECT_NEAR(static_cast<double>(r.tests[0].statistic), 222.009009009009, 1e-10);
  EXPECT_EQ(r.tests[0].statisticText, "222.009");
  EXPECT_EQ(r.tests[0].y, -721);
  EXPECT_FALSE(r.tests[0].inside);
  EXPECT_EQ(r.shareText, "1");
  // A single test only moves the pen: no line is drawn.
  const std::vector<std::string> chart(outcome.lines.begin() + frameEnd(outcome.lines),
                                       outcome.lines.begin() + summaryStart(outcome.lines));
  EXPECT_EQ(chart, std::vector<std::string>{"move 50 -721"});
}

TEST(CalculationRun, EveryTestMatchesTheLiteralClassificationFromScratch) {
  // One state for runs with different t, as the window keeps it: nothing of
  // an earlier run may leak into the counts of a later one.
  const std::string data = numbers(2251);
  // Read apart from the runs, so the reference counts do not depend on the state under test.
  const platform::DataSeries series = platform::readDataText(data);
  RankstepState state;
  // The lengths go down and up: t = 5 has 120 classes and t = 3 only 6, so rows left over from the
  // longer run would show in the next one.
  for (const char* t : {"5", "3", "4", "2"}) {
    edit1Change(state, t);
    const Outcome outcome = press(state, data);
    ASSERT_FALSE(outcome.error) << *outcome.error;
    const std::int32_t length = std::stoi(t);
    ASSERT_EQ(outcome.result.tests.size(), 6u) << "n = 1000, 1250, ..., 2250 < 2251";
    for (const TestPoint& test : outcome.result.tests) {
      patterntest::ClassificationState literal;
      // Counted anew for every n, whereas the run extends the counts of the test before. An error
      // in that extension shows as a difference at the later n.
      patterntest::countPatternsLiteral(literal, series.values, length, test.n / length);
      const std::int32_t classes = patterntest::factorial(length);
      const long double e = static_cast<long double>(test.k) / classes;
      long double s = 0;
      // row[1] is the class's count. The sum is the full statistic only if empty classes have a
      // row too, since each of them adds e.
      for (const auto& row : literal.classCounts) s += (row[1] - e) * (row[1] - e) / e;
      // Compared without a tolerance: reordering or rewriting the sum in chiSquareStatistic may
      // fail here through rounding alone.
      EXPECT_EQ(test.statistic, s) << "t = " << t << ", n = " << test.n;
    }
  }
}

// How far the drawing got: a refused vector length leaves a cleared canvas, a failed read the
// frame, and a completed run the summary.
enum class Drawn { clearOnly, frame, summary };

TEST(CalculationRun, FieldTextsFilesAndWhatStaysDrawn) {
  // One row for each field text or file. The expected t and valueCount are empty where the run
  // ends before that step.
  struct Case {
    const char* why;
    std::optional<std::string> fieldText;  // none: the field was never changed
    std::string separator;
    std::optional<std::string> file;  // none: the data file is missing
    std::optional<std::string> error;
    Drawn drawn;
    std::optional<std::int32_t> t;
    std::optional<std::int32_t> valueCount;
    std::vector<std::string> chartOperations;  // between frame and summary
  };
  // The first 80 characters are "3" and blanks, which parse as 3. The x is character 81; if it
  // were kept, the text would not be a number.
  const std::string longText = "3" + std::string(79, ' ') + "x";  // 81 characters
  const std::string values1001 = numbers(1001);
  const auto notAReal = [](const std::string& text) {
    return "'" + text + "' ist kein gültiger Gleitkommawert.";
  };
  const std::string outOfRange = "Die Teilvektorlänge t muss zwischen 2 und 9 liegen.";
  // Just the kinds of operation are compared, one for each test: a move for the first, a line for
  // each later one.
  const std::vector<std::string> none, moveOnly{"move"}, moveAndLine{"move", "line"};
  const auto summary = Drawn::summary;
  const auto clearOnly = Drawn::clearOnly;
  // clang-format off
  const Case cases[] = {
      // The vector length.
      {"unchanged field",          {},       ".", values1001, {}, summary, 2, 1001, moveOnly},
      {"typed 3",                  "3",      ".", values1001, {}, summary, 3, 1001, moveOnly},
      {"3,9 with a comma locale",  "3,9",    ",", values1001, {}, summary, 3, 1001, moveOnly},
      {"blanks around",            "  4 ",   ".", values1001, {}, summary, 4, 1001, moveOnly},
      {"emptied field",            "",       ".", values1001, {}, summary, 2, 1001, moveOnly},
      {"9.99 truncates to 9",      "9.99",   ".", values1001, {}, summary, 9, 1001, moveOnly},
      {"only 80 characters count", longText, ".", values1001, {}, summary, 3, 1001, moveOnly},
      {"3.9 with a comma locale",  "3.9",    ",", values1001, notAReal("3.9"),    clearOnly, {}, {}, none},
      {"not a number",             "abc",    ".", values1001, notAReal("abc"),    clearOnly, {}, {}, none},
      {"beyond the extended range", "1e5000", ".", values1001, notAReal("1e5000"), clearOnly, {}, {}, none},
      {"1.99 truncates to 1",      "1.99",   ".", values1001, outOfRange, clearOnly, {}, {}, none},
      {"zero",                     "0",      ".", values1001, outOfRange, clearOnly, {}, {}, none},
      {"negative",                 "-3",     ".", values1001, outOfRange, clearOnly, {}, {}, none},
      {"ten",                      "10",     ".", values1001, outOfRange, clearOnly, {}, {}, none},
      {"huge",                     "1e300",  ".", values1001, outOfRange, clearOnly, {}, {}, none},
      // The data file.
      {"1000 values: no test",     {}, ".", numbers(1000),           {}, summary, 2, 1000, none},
      {"1250 values: one test",    {}, ".", numbers(1250),           {}, summary, 2, 1250, moveOnly},
      {"1251 values: two tests",   {}, ".", numbers(1251),           {}, summary, 2, 1251, moveAndLine},
      {"blanks and tabs",          {}, ".", numbers(1251, " \t "),   {}, summary, 2, 1251, moveAndLine},
      {"no white space at the end", {}, ".", numbers(1250) + "17",   {}, summary, 2, 1251, moveAndLine},
      {"white space only",         {}, ".", " \r\n\t \n",            {}, summary, 2, 0, none},
      {"no character at all",      {}, ".", "",                      {}, summary, 2, 0, none},
      {"Ctrl-Z ends the data",     {}, ".", values1001 + "\x1A" + numbers(500) + "x",
                                                                     {}, summary, 2, 1001, moveOnly},
      {"a comma token",            {}, ",", numbers(1100) + "1,5\n" + numbers(10),
                                  "Ungültige numerische Eingabe.", Drawn::frame, 2, {}, none},
      {"missing file",             {}, ".", {}, "Datei nicht gefunden.", Drawn::frame, 2, {}, none},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A fresh state for each case, so the unchanged field really is in its initial condition and
    // no earlier length carries over.
    RankstepState state;
    // Skipping the call differs from calling it with "": the table has a row for each, and both
    // expect t = 2.
    if (c.fieldText) edit1Change(state, *c.fieldText);
    const Outcome outcome = press(state, c.file, c.separator);
    EXPECT_EQ(outcome.error, c.error) << c.why;
    EXPECT_EQ(outcome.result.error.has_value(), c.error.has_value()) << c.why;
    if (outcome.result.error) {
      // The result keeps the message as thrown, so it needs the same conversion press applied
      // before the two can be compared.
      EXPECT_EQ(platform::messageBoxText(*outcome.result.error), c.error) << c.why;
    }
    EXPECT_EQ(outcome.result.t, c.t) << c.why;
    EXPECT_EQ(outcome.result.valueCount, c.valueCount) << c.why;

    const std::vector<std::string>& lines = outcome.lines;
    ASSERT_FALSE(lines.empty()) << c.why;
    // Clearing comes before the field is checked, so even a refused length leaves an empty
    // picture.
    EXPECT_EQ(lines.front(), "clear") << c.why;
    const std::ptrdiff_t frameAt = frameEnd(lines);
    const std::ptrdiff_t summaryAt = summaryStart(lines);
    const bool summaryDrawn = summaryAt < static_cast<std::ptrdiff_t>(lines.size());
    switch (c.drawn) {
      case Drawn::clearOnly:
        EXPECT_EQ(lines.size(), 1u) << c.why;
        break;
      case Drawn::frame:
        // frameEnd points behind the frame; equal to the size means nothing followed it.
        EXPECT_EQ(frameAt, static_cast<std::ptrdiff_t>(lines.size())) << c.why << ": frame last";
        break;
      case Drawn::summary:
        ASSERT_TRUE(summaryDrawn) << c.why;
        EXPECT_EQ(lines.back(), "font-color 0 0 0") << c.why;
        // Offsets from the red font colour: +1 the sentence, +2 the value count, +3 the test
        // count, +7 the share. A changed drawing order in drawSummary moves them. The summary
        // cases must all give a valueCount, as it is dereferenced here.
        EXPECT_EQ(lines[summaryAt + 2], "text 180 310 " + std::to_string(*c.valueCount)) << c.why;
        break;
    }
    // Without a frame frameAt is -1 and must not be used as the first index below.
    if (frameAt < 0 || c.drawn == Drawn::clearOnly) continue;
    std::vector<std::string> chart;
    // Stops at the summary or, when the read failed and there is none, at the end of the log.
    for (std::ptrdiff_t i = frameAt; i < summaryAt && i < static_cast<std::ptrdiff_t>(lines.size());
         ++i)
      chart.push_back(lines[i].substr(0, lines[i].find(' ')));
    EXPECT_EQ(chart, c.chartOperations) << c.why;
    if (summaryDrawn) {
      // Each test draws one operation, so their number is also the count the summary has to show.
      const std::size_t tests = c.chartOperations.size();
      EXPECT_EQ(lines[summaryAt + 3], "text 370 310 " + std::to_string(tests)) << c.why;
      if (tests == 0) {
        // With no test there is nothing to divide by, and a dash takes the share's place.
        EXPECT_EQ(lines[summaryAt + 7], "text 360 325 -") << c.why << ": no share";
      }
    }
  }
}

TEST(CalculationRun, AFailedReadKeepsTheSeriesOfTheEarlierRun) {
  RankstepState state;
  ASSERT_FALSE(press(state, numbers(1251)).error);
  // A copy, so that the comparison after the failed press sees any change to the state's own
  // series.
  const extendedvektor series = state.inputSeries;
  const Outcome failed = press(state, std::nullopt);
  EXPECT_EQ(failed.error, "Datei nicht gefunden.");
  EXPECT_EQ(state.valueCount, 1251);
  EXPECT_EQ(state.inputSeries, series);
  // press starts each time with an empty result, while the series lives on in the state.
  EXPECT_TRUE(failed.result.tests.empty()) << "the result is that of the failed run";
}

// A table's column gives the run of its numbers written one a line: the
// same drawing and tests; the run tells how it read the file, and warns of
// skipped cells. A table read whole warns that its columns are interleaved.
TEST(CalculationRun, ATablesColumnAndATableReadWhole) {
  const std::string plain = numbers(1300);
  std::string table = "Nr;Wert\n";
  std::istringstream values(plain);
  int row = 0;
  for (std::string value; std::getline(values, value);) {
    table += std::to_string(++row) + ";" + value + "\n";
    if (row % 100 == 0) table += std::to_string(row) + ";NA\n";
  }
  RankstepState plainState;
  const Outcome reference = press(plainState, plain);
  ASSERT_FALSE(reference.error) << *reference.error;
  ASSERT_TRUE(reference.result.input);
  // Empty column and delimiter tell a plain read from a table read.
  EXPECT_FALSE(reference.result.input->columnNumber);
  EXPECT_FALSE(reference.result.input->delimiter);

  platform::TableOptions column;
  // Asked for in lower case while the header cell is "Wert": the name has to match regardless of
  // case, and the facts below report the cell's own spelling.
  column.columnName = "wert";
  column.skipMissing = true;
  RankstepState tableState;
  const Outcome read = press(tableState, table, ".", column);
  ASSERT_FALSE(read.error) << *read.error;
  // The same 1300 numbers must give the same log, line by line, whichever reader delivered them.
  EXPECT_EQ(read.lines, reference.lines);
  ASSERT_EQ(read.result.tests.size(), reference.result.tests.size());
  for (std::size_t i = 0; i < read.result.tests.size(); ++i)
    EXPECT_EQ(read.result.tests[i].statistic, reference.result.tests[i].statistic);
  const InputFacts& facts = *read.result.input;
  EXPECT_EQ(facts.columnNumber, 2);
  EXPECT_EQ(facts.columnName, "Wert");
  EXPECT_EQ(facts.delimiter, ";");
  EXPECT_TRUE(facts.header);
  EXPECT_EQ(facts.skippedMissing, 13);
  // The missing-cells warning is expected at the end of the list, whereas the columns warning
  // further down is expected at its front.
  ASSERT_FALSE(read.result.warnings.empty());
  const patterntest::Warning& missing = read.result.warnings.back();
  EXPECT_EQ(missing.kind, patterntest::WarningKind::missing);
  EXPECT_EQ(missing.text,
            "Fehlende Werte: 13 von 1313 Zellen der Spalte 2 übersprungen (leer, NA, NaN oder -), "
            "die erste in Zeile 102");

  // Four numbers a line, read whole: interleaved columns, warned before the
  // verdict.
  std::string four;
  // 400 lines of four give 1600 values, enough for tests to run, so the result line goes on after
  // the warning.
  for (int i = 0; i < 400; ++i)
    four +=
        std::to_string(i) + " " + std::to_string(i % 7) + " 3.5 " + std::to_string(i % 5) + "\n";
  RankstepState fourState;
  const Outcome whole = press(fourState, four);
  ASSERT_FALSE(whole.error) << *whole.error;
  ASSERT_FALSE(whole.result.warnings.empty());
  EXPECT_EQ(whole.result.warnings.front().kind, patterntest::WarningKind::columns);
  // rfind with position 0 tests for a prefix; what follows the warning in the line is left open.
  EXPECT_EQ(whole.result.resultLine.rfind("4 Werte je Zeile: als eine Reihe Zeile für Zeile "
                                          "gelesen; für eine Spalte: --column N; ",
                                          0),
            0u)
      << whole.result.resultLine;
}

}  // namespace
}  // namespace rankstep
