// The built gasrun program in headless mode, run as scripts run it.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/programs/program_run.h"

namespace programs {
namespace {

using testing::Completed;
using testing::contentOf;
using testing::linesOf;

// The child starts with `directory` as its working folder, so plain names such as report.json in
// `arguments` land there, where fileOf reads them back. An empty `locale` still strips the
// inherited locale variables, which keeps results independent of the machine's settings.
Completed gasrun(const std::vector<std::string>& arguments, const QTemporaryDir& directory,
                 const std::map<std::string, std::string>& locale = {}) {
  return testing::runProgram(GASRUN_PROGRAM, arguments, directory, locale);
}

// An absent file reads as empty text, because contentOf reports no failed open.
std::string fileOf(const QTemporaryDir& directory, const char* name) {
  return contentOf(directory.filePath(name).toStdString());
}

// A report that doesn't parse fails the test without ending it: the caller goes on with an empty
// object, whose lookups give 0, "" or false.
QJsonObject reportOf(const QTemporaryDir& directory) {
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(fileOf(directory, "report.json")), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

// Whole lines are compared, so "text 90 445 14" is not found in a log that holds "text 90 445
// 1460".
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Ties the run's outputs to each other: the collision count read from the report fixes the size of
// out.txt, the k of each test and a text in the drawing.
TEST(GasrunHeadless, ACompletedRunWritesFileReportDrawLogAndPng) {
  QTemporaryDir directory;
  const Completed run = gasrun({"--headless", "--seed", "3", "--events", "2000", "--png",
                                "chart.png", "--draw-log", "draw.log", "--report", "report.json"},
                               directory);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const QJsonObject report = reportOf(directory);
  EXPECT_EQ(report["program"].toString(), "gasrun");
  EXPECT_EQ(report["temperature"].toString(), "3.00000000000000000000e+02");
  EXPECT_EQ(report["eventCount"].toInt(), 2000);
  EXPECT_EQ(report["seed"].toInt(), 3);
  const int collisions = report["collisions"].toInt();
  // An event is either a collision or a reflection, so the two counts must add up to the --events
  // value.
  EXPECT_EQ(collisions + report["reflections"].toInt(), 2000);
  // The share may lie between 0.68 and 0.78, that is about 1360 to 1560 collisions in 2000 events.
  EXPECT_NEAR(collisions / 2000.0, 0.73, 0.05);
  // One digit, a point, twenty digits and a two-digit exponent, as in 3.00000000000000000000e+02.
  // There is no place for a sign, so negative values fail as well.
  const QRegularExpression extended(R"(^\d\.\d{20}e[+-]\d{2}$)");
  EXPECT_TRUE(extended.match(report["lambda"].toString()).hasMatch());
  EXPECT_TRUE(extended.match(report["maxInterval"].toString()).hasMatch());
  const QJsonArray tests = report["tests"].toArray();
  ASSERT_EQ(tests.size(), 3) << "n of about 1460 values: t = 2, 3, 4";
  for (int i = 0; i < tests.size(); ++i) {
    const QJsonObject test = tests[i].toObject();
    EXPECT_EQ(test["t"].toInt(), i + 2);
    // Integer division drops an incomplete last group: 1460 values give k = 730, 486 and 365 for t
    // = 2, 3 and 4.
    EXPECT_EQ(test["k"].toInt(), collisions / (i + 2));
    EXPECT_TRUE(extended.match(test["statistic"].toString()).hasMatch() ||
                test["statistic"].toString().startsWith("0.0"));
    EXPECT_TRUE(test["inside"].isBool());
  }
  const QJsonObject seconds = report["seconds"].toObject();
  for (const char* part : {"simulation", "statistics", "total"})
    EXPECT_GE(seconds[part].toDouble(-1), 0.0);
  // The key must be there and hold null; a missing key gives an undefined value, for which
  // isNull() is false.
  EXPECT_TRUE(report["error"].isNull());

  // Each collision adds one record of 25 bytes, so 1460 collisions make a file of 36500 bytes.
  EXPECT_EQ(fileOf(directory, "out.txt").size(), static_cast<std::size_t>(collisions) * 25);

  const std::vector<std::string> log = linesOf(fileOf(directory, "draw.log"));
  // Fatal on failure, since the next lines index the log without a check of their own.
  ASSERT_GT(log.size(), 900u);
  EXPECT_EQ(log[0], "clear");
  EXPECT_EQ(log[1], "move 245 260");
  EXPECT_EQ(log[2], "line 245 60");
  EXPECT_TRUE(contains(log, "text 90 445 " + std::to_string(collisions)));
  EXPECT_TRUE(contains(log, "text 200 25 Schätzungen der Dichtefunktion"));

  const QImage png(directory.filePath("chart.png"));
  ASSERT_EQ(png.size(), QSize(767, 557));
  // The density axis is the exponential curve's first segment (the red
  // kernel curve starts on it too).
  for (int y = 70; y < 260; y += 20) EXPECT_NE(png.pixelColor(245, y), QColor(255, 255, 255)) << y;
  // Samples the horizontal axis at x = 210, 250 and so on up to 610, where it must be pure black.
  for (int x = 210; x < 650; x += 40) EXPECT_EQ(png.pixelColor(x, 430), QColor(0, 0, 0)) << x;
  EXPECT_NE(png.pixelColor(300, 150), png.pixelColor(245, 150)) << "not a blank image";
}

// The first folder runs without locale variables, the second under a German locale. out.txt must
// be the same byte for byte, while the draw logs may differ only in the decimal sign.
TEST(GasrunHeadless, TheSameSeedGivesTheSameFilesInEveryLocale) {
  QTemporaryDir first, second;
  const std::vector<std::string> arguments = {"--headless", "--seed",   "11",
                                              "--runs",     "2",        "--draw-log",
                                              "draw.log",   "--report", "report.json"};
  ASSERT_EQ(gasrun(arguments, first).status, 0);
  ASSERT_EQ(gasrun(arguments, second, {{"LC_ALL", "de_DE.UTF-8"}}).status, 0);
  const std::string out = fileOf(first, "out.txt");
  EXPECT_EQ(out, fileOf(second, "out.txt"));
  // The second run takes the next seed, 11 + 1 = 12, and the report describes that run alone.
  EXPECT_EQ(reportOf(first)["seed"].toInt(), 12) << "the report is of the second run";

  // Two runs: the file holds both series; the log both drawings.
  const std::vector<std::string> log = linesOf(fileOf(first, "draw.log"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "clear"), 2);
  std::string log2 = fileOf(second, "draw.log");
  std::string log1 = fileOf(first, "draw.log");
  EXPECT_NE(log1, log2) << "number texts follow the locale";
  // Both logs get the same replacement, so a comma that belongs to a text rather than to a number
  // cannot make them differ.
  std::replace(log2.begin(), log2.end(), ',', '.');
  std::replace(log1.begin(), log1.end(), ',', '.');
  EXPECT_EQ(log1, log2);
  const int collisions = reportOf(first)["collisions"].toInt();
  // The report counts the second run's collisions only, so a file that also holds the first run's
  // records must be longer than that count times 25.
  EXPECT_GT(out.size(), static_cast<std::size_t>(collisions) * 25);
  EXPECT_EQ(out.size() % 25, 0u);
}

// The same message must arrive in three places: on standard error, in the draw log and in the
// report's error entry. Exit status 1 marks a run that failed, as opposed to 2 for a command line
// that could not be used.
TEST(GasrunHeadless, ARunEndingWithAnErrorDrawsAndWritesNothing) {
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {{"--temperature", "abc"}, "'abc' ist kein gültiger Gleitkommawert."},
      {{"--events", "1,5"}, "'1,5' ist kein gültiger Integerwert."},
      {{"--events", "0"}, "Die Anzahl der Ereignisse muss eine natürliche Zahl sein."},
      {{"--temperature", "-5"}, "Ungültige Gleitkommaoperation."},
      {{"--temperature", "0"}, "Ungültige Gleitkommaoperation."},
  };
  for (const Case& c : cases) {
    QTemporaryDir directory;
    std::vector<std::string> arguments = {"--headless", "--draw-log", "draw.log", "--report",
                                          "report.json"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Completed run = gasrun(arguments, directory);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, c.message + "\n");
    // Compares the whole log, so not even a "clear" may come before the message.
    EXPECT_EQ(fileOf(directory, "draw.log"), "message " + c.message + "\n");
    EXPECT_EQ(fileOf(directory, "out.txt"), "") << "created empty, nothing appended";
    EXPECT_EQ(reportOf(directory)["error"].toString().toStdString(), c.message);
  }
}

// The single run with the same seed serves as the reference: after the interruption, out.txt must
// equal its output exactly.
TEST(GasrunHeadless, SigintStopsTheRunningRunAndKeepsTheCompletedOnes) {
  // The event count has to keep a run busy for long enough that the signal, sent after a poll
  // every 10 ms, still meets an unfinished run.
  const std::vector<std::string> oneRun = {"--headless", "--events", "100000", "--seed", "1"};
  QTemporaryDir reference;
  ASSERT_EQ(gasrun(oneRun, reference).status, 0);

  QTemporaryDir directory;
  std::vector<std::string> threeRuns = oneRun;
  threeRuns.insert(threeRuns.end(), {"--runs", "3", "--draw-log", "draw.log"});
  testing::StartedProgram program(GASRUN_PROGRAM, threeRuns, directory);
  // The first run's lines appear when it has completed; the second run is
  // then setting up or simulating.
  const std::filesystem::path out = directory.filePath("out.txt").toStdString();
  const auto written = [&out] {
    std::error_code error;  // the program may not have created it yet
    const std::uintmax_t size = std::filesystem::file_size(out, error);
    return error ? 0 : size;
  };
  // Asking running() as well ends the loop when the program stops before it has written anything;
  // otherwise the test would wait forever.
  while (program.running() && written() == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  program.signal(SIGINT);
  const Completed run = program.wait();

  // 130 is 128 + 2, the shell's convention for SIGINT. The program has to exit with it by itself,
  // since a process killed by the signal would be reported as -1.
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string lines = fileOf(directory, "out.txt");
  const std::string firstRun = fileOf(reference, "out.txt");
  EXPECT_EQ(lines.size() % 25, 0u);
  EXPECT_EQ(lines.size(), firstRun.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing both long files.
  EXPECT_TRUE(lines == firstRun) << "the first run's lines, nothing of the second";
  const std::vector<std::string> log = linesOf(fileOf(directory, "draw.log"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "clear"), 1) << "only the first run drew";
  EXPECT_EQ(log.back().rfind("message", 0), std::string::npos) << "a stopped run is no error";
}

// Failing to create out.txt gives status 1 and only the message; a bad command line gives 2 and
// the usage text.
TEST(GasrunHeadless, StartFailuresAndUnusableCommandLines) {
  QTemporaryDir blocked;
  ASSERT_TRUE(QDir(blocked.path()).mkdir("out.txt"));  // a directory where the file should go
  const Completed cannotCreate = gasrun({"--headless"}, blocked);
  EXPECT_EQ(cannotCreate.status, 1);
  EXPECT_EQ(cannotCreate.err, "Die Datei \"out.txt\" kann nicht angelegt werden: E/A-Fehler 5.\n");

  // In turn: a seed that is no number, a run count of zero, an option gasrun does not take, and an
  // option without --headless.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--headless", "--seed", "abc"},
        {"--headless", "--runs", "0"},
        {"--headless", "--t", "3"},
        {"--events", "5"}}) {
    QTemporaryDir directory;
    const Completed run = gasrun(arguments, directory);
    EXPECT_EQ(run.status, 2) << arguments.back();
    EXPECT_NE(run.err.find("usage: gasrun"), std::string::npos) << run.err;
  }
  QTemporaryDir directory;
  const Completed help = gasrun({"--help"}, directory);
  EXPECT_EQ(help.status, 0);
  // Help that was asked for goes to standard output with status 0. rfind with position 0 matches
  // only at the start of the text.
  EXPECT_EQ(help.out.rfind("usage: gasrun", 0), 0u) << help.out;
}

}  // namespace
}  // namespace programs
