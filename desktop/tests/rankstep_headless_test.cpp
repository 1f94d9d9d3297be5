// The built rankstep program in headless mode, run as scripts run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// POSIX has the program itself declare this variable.
extern char** environ;

namespace desktop {
namespace {

struct Completed {
  // Stays -1 when the program could not be started, and is set to -1 when a signal ended it, so no
  // exit status from 0 to 255 is mistaken for either.
  int status = -1;
  std::string out;
  std::string err;
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a missing
// output shows up as a failed comparison in the test.
std::string contentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// The program's environment: this process's, without locale variables,
// with `locale` added.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& locale) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "LC_ALL" && name != "LC_NUMERIC" && name != "LANG") entries.push_back(entry);
  }
  // An empty value is passed on as "LC_ALL=", which differs from leaving the variable out; the
  // locale test uses this.
  for (const auto& [name, value] : locale) entries.push_back(name + "=" + value);
  return entries;
}

// Runs rankstep with `arguments` in `directory`.
Completed rankstep(const std::vector<std::string>& arguments, const QTemporaryDir& directory,
                   const std::map<std::string, std::string>& locale = {}) {
  const std::string out = directory.filePath("stdout.txt").toStdString();
  const std::string err = directory.filePath("stderr.txt").toStdString();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The program starts inside the directory, so relative names such as "draw.log" and
  // "report.json" end up where the tests look for them.
  posix_spawn_file_actions_addchdir_np(&actions, directory.path().toStdString().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<std::string> argumentTexts = {RANKSTEP_PROGRAM};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // posix_spawn wants char pointers ended by a null. They point into argumentTexts, which must not
  // grow or be destroyed before the call.
  for (std::string& a : argumentTexts) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentTexts = environmentWith(locale);
  std::vector<char*> envp;
  for (std::string& e : environmentTexts) envp.push_back(e.data());
  envp.push_back(nullptr);

  Completed completed;
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, RANKSTEP_PROGRAM, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return completed;
  int status = 0;
  // Waiting first ensures that both output files are complete when they are read, and leaves no
  // zombie process.
  waitpid(pid, &status, 0);
  completed.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  completed.out = contentOf(out);
  completed.err = contentOf(err);
  return completed;
}

void write(const QTemporaryDir& directory, const char* name, const std::string& content) {
  // The temporary stream is closed at the end of this statement, so the content is in the file
  // before the program starts.
  std::ofstream(directory.filePath(name).toStdString(), std::ios::binary) << content;
}

std::string repeated(int times, const char* piece) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// 1251 values whose two tests at t = 2 are counted by hand: 260 : 240 pairs
// (S = 0.8, inside, y = 193), then 385 : 240 (S = 33.64, outside, y = -134).
std::string handCountedPairs() {
  // 260 + 240 + 125 = 625 pairs make 1250 values, and the lone 9 is the 1251st. With a rising and
  // b falling pairs, S = (a - b)² / (a + b): 20² / 500 = 0.8 for the first 500 pairs, and 145² /
  // 625 = 33.64 for all 625, since "3 4" also rises.
  return repeated(260, "1 2\n") + repeated(240, "2 1\n") + repeated(125, "3 4\n") + "9\n";
}

// A parse error is recorded as a failure but does not stop the test; the caller then gets an empty
// object, whose fields read as null or undefined.
QJsonObject reportOf(const QTemporaryDir& directory) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray::fromStdString(contentOf(directory.filePath("report.json").toStdString())),
      &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RankstepHeadless, ACompletedRunWritesReportDrawLogAndPng) {
  QTemporaryDir directory;
  write(directory, "in.txt", handCountedPairs());
  const Completed run = rankstep(
      {"--headless", "--png", "chart.png", "--draw-log", "draw.log", "--report", "report.json"},
      directory);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "") << "no progress bar when standard error is no terminal";

  const QJsonObject report = reportOf(directory);
  EXPECT_EQ(report["program"].toString(), "rankstep");
  EXPECT_EQ(report["t"].toInt(), 2);
  EXPECT_EQ(report["valueCount"].toInt(), 1251);
  EXPECT_EQ(report["testCount"].toInt(), 2);
  EXPECT_EQ(report["outsideCount"].toInt(), 1);
  EXPECT_EQ(report["shareText"].toString(), "0.5");
  EXPECT_TRUE(report["error"].isNull());
  // The default of -1 makes a missing or non-numeric total fail, where the usual default of 0
  // would pass.
  EXPECT_GE(report["seconds"].toObject()["total"].toDouble(-1), 0.0);
  const QJsonArray tests = report["tests"].toArray();
  // The loop below reads two elements, so a different count must end the test here.
  ASSERT_EQ(tests.size(), 2);
  // The report carries these numbers as strings: one digit, exactly 20 decimals, and an exponent
  // with a sign and two to four digits.
  const QRegularExpression extended(R"(^-?\d\.\d{20}e[+-]\d{2,4}$)");
  struct Expected {
    int n, k;
    double statistic;
    const char* text;
    double position;
    int y;
    bool inside;
  };
  // Each position is (50 S - 0.05) / 5.023, and y is 201 less the rounded position. For S = 0.8
  // that is 39.95 / 5.023 = 7.95, so y = 201 - 8 = 193; for S = 33.64 it is 334.85, so y = 201 -
  // 335 = -134.
  const Expected expected[] = {{1000, 500, 0.8, "0.8", 39.95 / 5.023, 193, true},
                               {1250, 625, 33.64, "33.64", 1681.95 / 5.023, -134, false}};
  for (int i = 0; i < 2; ++i) {
    const QJsonObject test = tests[i].toObject();
    const std::string statistic = test["statistic"].toString().toStdString();
    const std::string position = test["position"].toString().toStdString();
    EXPECT_TRUE(extended.match(QString::fromStdString(statistic)).hasMatch()) << statistic;
    EXPECT_TRUE(extended.match(QString::fromStdString(position)).hasMatch()) << position;
    EXPECT_EQ(test["n"].toInt(), expected[i].n);
    EXPECT_EQ(test["k"].toInt(), expected[i].k);
    // The text has more digits than a double can hold, so the parsed value is compared within a
    // tolerance.
    EXPECT_NEAR(std::strtod(statistic.c_str(), nullptr), expected[i].statistic, 1e-12);
    EXPECT_EQ(test["statisticText"].toString().toStdString(), expected[i].text);
    EXPECT_NEAR(std::strtod(position.c_str(), nullptr), expected[i].position, 1e-10);
    EXPECT_EQ(test["y"].toInt(), expected[i].y);
    EXPECT_EQ(test["inside"].toBool(), expected[i].inside);
  }

  const std::vector<std::string> log =
      linesOf(contentOf(directory.filePath("draw.log").toStdString()));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "clear");
  // The second test's y of -134 lies above the picture's top edge; the log must hold the
  // coordinate as computed, not clipped.
  EXPECT_NE(std::find(log.begin(), log.end(), "line 55 -134"), log.end());
  EXPECT_EQ(log.back(), "font-color 0 0 0");

  const QImage png(directory.filePath("chart.png"));
  // An image that failed to load has size 0 x 0, so this also stops the test before pixels outside
  // it are read.
  ASSERT_EQ(png.size(), QSize(692, 362));
  EXPECT_EQ(png.pixelColor(49, 125), QColor(255, 0, 0)) << "the red line at x = 49";
  EXPECT_EQ(png.pixelColor(100, 150), QColor(0, 0, 0)) << "the upper band line";
  EXPECT_NE(png.pixelColor(100, 150), png.pixelColor(100, 170)) << "not a blank image";
}

TEST(RankstepHeadless, ARunEndingWithAnErrorExitsWithOne) {
  struct Case {
    std::vector<std::string> options;
    std::string message;
    std::string lastDrawn;  // the log line before the message
    bool tKnown;
  };
  // A bad t is found before anything but the clearing is drawn, and the report then has no t. A
  // missing input file is found only after the chart's frame and labels, with t already known, so
  // the last line before the message is a label.
  const Case cases[] = {
      {{"--t", "abc"}, "'abc' ist kein gültiger Gleitkommawert.", "clear", false},
      {{"--t", "12"}, "Die Teilvektorlänge t muss zwischen 2 und 9 liegen.", "clear", false},
      {{"--input", "absent.txt"}, "Datei nicht gefunden.", "text 506 195 0.001", true},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case keeps a log or report of the previous case from being read
    // as this one's. The valid in.txt leaves the case's own option as the sole cause of the error.
    QTemporaryDir directory;
    write(directory, "in.txt", handCountedPairs());
    std::vector<std::string> arguments = {"--headless", "--draw-log", "draw.log", "--report",
                                          "report.json"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Completed run = rankstep(arguments, directory);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, c.message + "\n");

    const std::vector<std::string> log =
        linesOf(contentOf(directory.filePath("draw.log").toStdString()));
    // With fewer than two lines the unsigned log.size() - 2 would wrap around and index far
    // outside the vector.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], c.lastDrawn) << c.message;
    EXPECT_EQ(log.back(), "message " + c.message);

    const QJsonObject report = reportOf(directory);
    EXPECT_EQ(report["error"].toString().toStdString(), c.message);
    EXPECT_EQ(report["t"].isNull(), !c.tKnown) << c.message;
    // These values exist only once a run has read its data; an error leaves them null and the list
    // of tests empty.
    EXPECT_TRUE(report["valueCount"].isNull());
    EXPECT_TRUE(report["tests"].toArray().isEmpty());
    EXPECT_TRUE(report["shareText"].isNull());
  }
}

TEST(RankstepHeadless, UnusableCommandLinesExitWithTwo) {
  // Status 2 marks a command line that cannot be carried out, as opposed to 1 for a run that ended
  // with an error. Only the start of the message is compared, so the usage text may grow.
  struct Case {
    std::vector<std::string> arguments;
    const char* stderrStart;
  };
  const Case cases[] = {
      {{"--t", "3"}, "rankstep: options are only taken with --headless\nusage: rankstep"},
      {{"--headless", "--bogus"}, "rankstep: unknown option '--bogus'\nusage: rankstep"},
      {{"--headless", "--t"}, "rankstep: option --t needs a value\nusage: rankstep"},
      {{"--headless", "--draw-log", "no/such/directory/draw.log"},
       "rankstep: cannot write 'no/such/directory/draw.log'"},
  };
  for (const Case& c : cases) {
    QTemporaryDir directory;
    write(directory, "in.txt", handCountedPairs());
    const Completed run = rankstep(c.arguments, directory);
    EXPECT_EQ(run.status, 2) << c.stderrStart;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with the expected words.
    EXPECT_EQ(run.err.rfind(c.stderrStart, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Help needs no input file: the directory is empty, and the usage goes to standard output with
  // status 0, not to standard error.
  QTemporaryDir directory;
  const Completed help = rankstep({"--help"}, directory);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: rankstep", 0), 0u) << help.out;
}

TEST(RankstepHeadless, FieldTextAndNumberTextsFollowTheLocale) {
  struct Case {
    std::map<std::string, std::string> locale;
    const char* field;
    const char* upperQuantileText;
  };
  // LC_ALL outranks LC_NUMERIC, which outranks LANG. An empty LC_ALL counts as unset, so the
  // second case is German; in the third, "C" overrides the German LANG. With no variable at all
  // the point applies.
  const Case cases[] = {
      {{{"LC_ALL", "de_DE.UTF-8"}}, "5,7", "text 506 142 151,084"},
      {{{"LC_ALL", ""}, {"LC_NUMERIC", "de_DE.UTF-8"}}, "5,7", "text 506 142 151,084"},
      {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "5.7", "text 506 142 151.084"},
      {{{"LANG", "en_US.UTF-8"}}, "5.7", "text 506 142 151.084"},
      {{}, "5.7", "text 506 142 151.084"},
  };
  for (const Case& c : cases) {
    QTemporaryDir directory;
    write(directory, "in.txt", handCountedPairs());
    const Completed run =
        rankstep({"--headless", "--t", c.field, "--draw-log", "draw.log"}, directory, c.locale);
    // Success shows that the field was read with the locale's decimal separator; the log line
    // below shows that numbers are written with it too.
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> log =
        linesOf(contentOf(directory.filePath("draw.log").toStdString()));
    EXPECT_NE(std::find(log.begin(), log.end(), c.upperQuantileText), log.end()) << c.field;
  }
}

}  // namespace
}  // namespace desktop
