// The built rankstep program in headless mode, run as scripts run it.
#include <gtest/gtest.h>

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

#include "tests/programs/program_run.h"

namespace programs {
namespace {

using testing::Completed;
using testing::contentOf;
using testing::linesOf;

Completed rankstep(const std::vector<std::string>& arguments, const QTemporaryDir& directory,
                   const std::map<std::string, std::string>& locale = {}) {
  return testing::runProgram(RANKSTEP_PROGRAM, arguments, directory, locale);
}

// The temporary stream closes at the end of the statement, so the content is in the file before a
// program is started on it.
void write(const QTemporaryDir& directory, const char* name, const std::string& content) {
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
  // 260 + 240 + 125 pairs and one single value make 1251. The first 500 pairs are 260 rising and
  // 240 falling: with 250 expected of each, S = 2 * 10² / 250 = 0.8. All 625 pairs are 385 to 240:
  // with 312.5 expected, S = 2 * 72.5² / 312.5 = 33.64. The last 9 completes no pair, so it counts
  // as a value but enters neither test.
  return repeated(260, "1 2\n") + repeated(240, "2 1\n") + repeated(125, "3 4\n") + "9\n";
}

QJsonObject reportOf(const QTemporaryDir& directory) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray::fromStdString(contentOf(directory.filePath("report.json").toStdString())),
      &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

// No --input and no --t are given, so this also fixes the defaults: in.txt in the working folder
// and t = 2.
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
  // One of the two tests lies outside, hence 1 / 2.
  EXPECT_EQ(report["shareText"].toString(), "0.5");
  EXPECT_TRUE(report["error"].isNull());
  EXPECT_GE(report["seconds"].toObject()["total"].toDouble(-1), 0.0);
  const QJsonArray tests = report["tests"].toArray();
  // Fatal on failure, since the loop below reads two entries.
  ASSERT_EQ(tests.size(), 2);
  const QRegularExpression extended(R"(^-?\d\.\d{20}e[+-]\d{2,4}$)");
  struct Expected {
    int n, k;
    double statistic;
    const char* text;
    double position;
    int y;
    bool inside;
  };
  // n counts values and k pairs, so k = n / 2. In both rows the position equals 50 * (S - 0.001) /
  // 5.023, and y is 201 minus the position, rounded: 201 - 7.95 gives 193, and 201 - 334.85 gives
  // -134.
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
    // The report's text is turned back into a double, so the comparison needs a small tolerance
    // instead of equality.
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
  // The second test's point lies above the picture's top edge; the log must keep its true
  // coordinate and not clip it to 0.
  EXPECT_NE(std::find(log.begin(), log.end(), "line 55 -134"), log.end());
  EXPECT_EQ(log.back(), "font-color 0 0 0");

  const QImage png(directory.filePath("chart.png"));
  ASSERT_EQ(png.size(), QSize(692, 362));
  EXPECT_EQ(png.pixelColor(49, 125), QColor(255, 0, 0)) << "the red line at x = 49";
  EXPECT_EQ(png.pixelColor(100, 150), QColor(0, 0, 0)) << "the upper band line";
  EXPECT_NE(png.pixelColor(100, 150), png.pixelColor(100, 170)) << "not a blank image";
}

// How far a run gets before it fails decides what is drawn and reported: a bad t stops it right
// after "clear", a missing input file only after t was accepted and the quantile texts were drawn.
TEST(RankstepHeadless, ARunEndingWithAnErrorExitsWithOne) {
  struct Case {
    std::vector<std::string> options;
    std::string message;
    std::string lastDrawn;  // the log line before the message
    bool tKnown;
  };
  const Case cases[] = {
      {{"--t", "abc"}, "'abc' ist kein gültiger Gleitkommawert.", "clear", false},
      {{"--t", "12"}, "Die Teilvektorlänge t muss zwischen 2 und 9 liegen.", "clear", false},
      {{"--input", "absent.txt"}, "Datei nicht gefunden.", "text 506 195 0.001", true},
  };
  for (const Case& c : cases) {
    QTemporaryDir directory;
    // A good in.txt is present in each case, so only the option under test can cause the error.
    write(directory, "in.txt", handCountedPairs());
    std::vector<std::string> arguments = {"--headless", "--draw-log", "draw.log", "--report",
                                          "report.json"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Completed run = rankstep(arguments, directory);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, c.message + "\n");

    const std::vector<std::string> log =
        linesOf(contentOf(directory.filePath("draw.log").toStdString()));
    // Fatal on failure, because the next line reads the entry before the last.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], c.lastDrawn) << c.message;
    EXPECT_EQ(log.back(), "message " + c.message);

    const QJsonObject report = reportOf(directory);
    EXPECT_EQ(report["error"].toString().toStdString(), c.message);
    // t is null in the report when the field was refused, and present when only the input file was
    // missing.
    EXPECT_EQ(report["t"].isNull(), !c.tKnown) << c.message;
    // Null rather than 0 tells that no values were counted, as opposed to an empty input.
    EXPECT_TRUE(report["valueCount"].isNull());
    EXPECT_TRUE(report["tests"].toArray().isEmpty());
    EXPECT_TRUE(report["shareText"].isNull());
  }
}

// Covers options without --headless, an unknown option, a missing value and an output that cannot
// be written. The last one also gives status 2, unlike errors in the run itself, which give 1.
TEST(RankstepHeadless, UnusableCommandLinesExitWithTwo) {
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
    // Only the beginning is compared, so the rest of the usage text and the system's reason after
    // the path may vary.
    EXPECT_EQ(run.err.rfind(c.stderrStart, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  QTemporaryDir directory;
  // Help needs no input: the folder holds no in.txt here.
  const Completed help = rankstep({"--help"}, directory);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: rankstep", 0), 0u) << help.out;
}

// The locale must act both ways: on reading the t field and on writing the numbers in the drawing.
TEST(RankstepHeadless, FieldTextAndNumberTextsFollowTheLocale) {
  struct Case {
    std::map<std::string, std::string> locale;
    const char* field;
    const char* upperQuantileText;
  };
  // The rows follow the POSIX order: LC_ALL wins over LC_NUMERIC, which wins over LANG, and an
  // empty LC_ALL counts as unset. So the second row is German through LC_NUMERIC, while the third
  // stays with the point although LANG is German. The last row sets nothing and expects the point.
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
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> log =
        linesOf(contentOf(directory.filePath("draw.log").toStdString()));
    // Each row expects the same quantile, 151.084 in one notation or the other, so "5,7" and "5.7"
    // must lead to the same t.
    EXPECT_NE(std::find(log.begin(), log.end(), c.upperQuantileText), log.end()) << c.field;
  }
}

}  // namespace
}  // namespace programs
