/*
 * Checks the test panel through the text log its drawing calls leave, so commands and coordinates
 * are compared instead of pixels. Each test builds a series, drawPanel draws it onto a logging
 * canvas, and the log comes back as lines next to the list of permutation tests. The values of a
 * series start at index 1, so entry 0 is only filler. The expectations cover which vector lengths
 * get a test, the exact order of the fixed drawing, and the markers for a statistic of zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "gasrun/test_panel.h"
#include "platform/draw_log.h"

namespace gasrun {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A closing newline adds no empty line, so back() of the result is the last command drawn.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Panel {
  std::vector<std::string> lines;
  std::vector<PanelTest> tests;
};

Panel drawPanel(const extendedvektor& series, std::int32_t n) {
  std::ostringstream out;
  platform::DrawLogCanvas log(out);
  // A new state for each call keeps the counts of one drawing from reaching the next.
  patterntest::ClassificationState classification;
  Panel panel;
  panel.tests = drawTestPanel(log, classification, series, n, ",", platform::silentObserver());
  panel.lines = linesOf(out.str());
  return panel;
}

extendedvektor randomSeries(std::int32_t n) {
  // The fixed seed repeats the same series on every run. A 64-bit draw fits the 64-bit significand
  // of the x87 long double exactly, so the conversion creates no ties.
  std::mt19937_64 random(5);
  extendedvektor series(static_cast<std::size_t>(n) + 1, 0.0L);
  for (auto& v : series) v = static_cast<long double>(random());
  return series;
}

TEST(TestPanel, WhichColumnsGetATest) {
  struct Case {
    std::int32_t n;
    std::vector<std::int32_t> ks;  // k of the tests for t = 2, 3, ...
  };
  // A column is tested when k = n / t, rounded down, reaches 5 t!. At n = 20, t = 2 has k = 10,
  // just the 10 needed; at n = 19 it has 9. At n = 100, t = 3 passes with 33 against 30 and t = 4
  // fails with 25 against 120.
  const Case cases[] = {{19, {}}, {20, {10}}, {100, {50, 33}}, {2500, {1250, 833, 625}}};
  for (const auto& c : cases) {
    const Panel panel = drawPanel(randomSeries(c.n), c.n);
    ASSERT_EQ(panel.tests.size(), c.ks.size()) << "n = " << c.n;
    for (std::size_t i = 0; i < c.ks.size(); ++i) {
      EXPECT_EQ(panel.tests[i].t, static_cast<std::int32_t>(i + 2));
      EXPECT_EQ(panel.tests[i].k, c.ks[i]);
    }
    // One marker per test besides the legend's, and one statistic text.
    const auto ellipses =
        std::count_if(panel.lines.begin(), panel.lines.end(),
                      [](const std::string& l) { return l.rfind("ellipse", 0) == 0; });
    EXPECT_EQ(ellipses, static_cast<long>(c.ks.size()) + 1);
  }
}

TEST(TestPanel, HeadsQuantilesLabelsInOrder) {
  const Panel panel = drawPanel(randomSeries(10), 10);
  std::vector<std::string> expected = {"move 200 430", "line 655 430", "move 200 480",
                                       "line 655 480", "move 200 400", "line 200 510"};
  for (int m = 1; m <= 7; ++m) {
    expected.push_back("move " + std::to_string(200 + 57 * m) + " 400");
    expected.push_back("line " + std::to_string(200 + 57 * m) + " 510");
  }
  const char* upper[] = {"5,024", "12,832",   "38,076",    "151,084",
                         "795,2", "5235,759", "40875,567", "364548,72"};
  const char* lower[] = {"0,001",   "0,831",    "11,689",    "90,7",
                         "646,588", "4842,241", "39762,433", "361209,28"};
  // Column c stands for t = c + 2 and is 57 pixels wide: for t = 4, c = 2 and the texts start at
  // 206 + 114 = 320.
  for (int c = 0; c < 8; ++c) {
    expected.push_back("text " + std::to_string(206 + 57 * c) + " 414 " + upper[c]);
    expected.push_back("text " + std::to_string(206 + 57 * c) + " 401 " + std::to_string(c + 2));
    expected.push_back("text " + std::to_string(213 + 57 * c) + " 401 !");
  }
  const std::vector<std::string> middle = {
      "font-size 14",
      "text 200 350 Ergebnisse der Permutationstests auf Unabhängigkeit  - für k >= 5t!",
      "text 200 25 Schätzungen der Dichtefunktion",
      "text 24 350 Anzahl Ereignisse",
      "font-size 8",
      "text 200 380 k = Anzahl Vektoren der Länge t, t! = Anzahl der Klassen",
      "text 664 401 Anzahl Klassen",
      "text 664 414 0.975-Quantile*",
      "text 664 448 Annahmebereich",
      "text 664 483 0.025-Quantile",
      "text 664 495 numerischer Wert",
      "text 664 507 der Teststatistik",
      "ellipse 197 525 203 531",
      "text 205 520  = graphische Darstellung des Wertes der Teststatistik",
      "text 196 535 *Berechnet mit Excel Microsoft 2002 mit \"chiinv\" für 2! ... 6!, mit "
      "\"norminv\" "
      "für 7! .. 9!, gerundet auf drei Stellen"};
  expected.insert(expected.end(), middle.begin(), middle.end());
  for (int c = 0; c < 8; ++c)
    expected.push_back("text " + std::to_string(206 + 57 * c) + " 483 " + lower[c]);
  EXPECT_EQ(panel.lines, expected);  // n = 10: no test
}

TEST(TestPanel, MarkersOfZeroStatistics) {
  // t = 2: 10 vectors, five rising and five falling: S = 0, P = -0.00995,
  // y = 0: the marker sits on the lower band line.
  extendedvektor pairs = {0};
  for (int i = 0; i < 5; ++i) pairs.insert(pairs.end(), {1, 2, 2, 1});
  const Panel two = drawPanel(pairs, 20);
  ASSERT_EQ(two.tests.size(), 1u);
  EXPECT_EQ(two.tests[0].statisticText, "0");
  EXPECT_FALSE(two.tests[0].inside);
  EXPECT_EQ(two.lines[two.lines.size() - 2], "ellipse 197 477 203 483");
  EXPECT_EQ(two.lines.back(), "text 206 495 0");

  // t = 3: each of the six patterns five times over 90 values: S = 0,
  // P = -3.46, the marker 3 pixels below the lower band line.
  const long double patterns[6][3] = {{3, 2, 1}, {2, 3, 1}, {1, 3, 2},
                                      {3, 1, 2}, {2, 1, 3}, {1, 2, 3}};
  extendedvektor triples = {0};
  for (int r = 0; r < 5; ++r)
    for (const auto& p : patterns) triples.insert(triples.end(), {p[0], p[1], p[2]});
  const Panel three = drawPanel(triples, 90);
  // 30 vectors are just enough for t = 3; t = 2 has 45, while t = 4 would need 120 and has 22.
  ASSERT_EQ(three.tests.size(), 2u);
  EXPECT_EQ(three.tests[1].statistic, 0.0L);
  // Column t = 3 starts at 257, and the marker's centre is at 480 + 3 = 483, so its box runs from
  // 254 to 260 and from 480 to 486.
  EXPECT_EQ(three.lines[three.lines.size() - 2], "ellipse 254 480 260 486");
  EXPECT_EQ(three.lines.back(), "text 263 495 0");
}

}  // namespace
}  // namespace gasrun
