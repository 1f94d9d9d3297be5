/*
 * Checks the geometry of the fitted chart without comparing exact coordinates. Generated series go
 * through drawChart into a canvas that records end points and measured text boxes, and the tests
 * then look for anything outside the picture, under a control of the form or over another text.
 * The canvas and the layout must be given the same metrics, or the recorded boxes would not be
 * those the layout reckoned with. A last test finds the line of the tests among the recorded
 * points and compares its ends with the axes.
 */
#include "rankstep/fitted_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "patterntest/chi_square.h"
#include "rankstep/stepwise_independence_tests.h"

namespace rankstep {
namespace {

// Records every operation with the place it takes: points of moves and
// lines, and the box of every text as the metrics measure it.
class RecordingCanvas : public platform::Canvas {
 public:
  struct Text {
    int left, top, right, bottom;
    std::string text;
  };
  struct Point {
    bool line;
    int x, y;
  };

  explicit RecordingCanvas(const TextMetrics& metrics) : metrics_(metrics) {}

  // Clearing drops no records, so the lists cover everything drawn in the run.
  void clear() override {}
  void setPenColor(platform::Rgb) override {}
  void setFontSize(int points) override { points_ = points; }
  void setFontColor(platform::Rgb) override {}
  void moveTo(int x, int y) override { points.push_back({false, x, y}); }
  void lineTo(int x, int y) override { points.push_back({true, x, y}); }
  // The box is measured with the font size in force at this moment, 8 points until setFontSize is
  // called; measuring after the run would give earlier texts the last size.
  void textOut(int x, int y, std::string_view text) override {
    texts.push_back({x, y, x + metrics_.width(text, points_), y + metrics_.lineHeight(points_),
                     std::string(text)});
  }
  void ellipse(int, int, int, int) override { ++ellipses; }

  std::vector<Point> points;
  std::vector<Text> texts;
  int ellipses = 0;

 private:
  TextMetrics metrics_;
  int points_ = 8;
};

// Every character the same width: a narrow font like the window's, and a
// very wide one.
TextMetrics fixedPitch(double pixelsAt8Points) {
  TextMetrics metrics;
  metrics.width = [pixelsAt8Points](std::string_view text, int points) {
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "ä" counts as one
    // character, not two.
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // Cut to whole pixels, then one added: ten characters at 5.0 give 51 at 8 points and 88 (87.5
    // cut to 87, plus 1) at 14.
    return static_cast<int>(static_cast<double>(characters) * pixelsAt8Points * points / 8.0) + 1;
  };
  // Points to pixels at 96 per inch, in integers, plus 3: 8 points give 10 + 3 = 13, 14 points
  // give 18 + 3 = 21.
  metrics.lineHeight = [](int points) { return points * 96 / 72 + 3; };
  return metrics;
}

std::vector<long double> randomValues(int count) {
  std::vector<long double> values;
  // A fixed start makes the series the same in every run. It must not be 0, since the shifts and
  // xors below would then yield 0 forever.
  std::uint64_t state = 88172645463325252ULL;
  for (int i = 0; i < count; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Dropping 11 bits leaves 53, which a long double holds exactly, so no two different results
    // are rounded together.
    values.push_back(static_cast<long double>(state >> 11));
  }
  return values;
}

std::vector<long double> risingValues(int count) {
  std::vector<long double> values;
  for (int i = 1; i <= count; ++i) values.push_back(i);
  return values;
}

std::vector<long double> alternatingPairs(int count) {
  std::vector<long double> values;
  // Gives 2, 1, 11, 12, 22, 21, ...: falling and rising pairs in turn. With t = 2 the two classes
  // then never differ by more than one vector, which keeps the statistic at or near 0.
  for (int i = 0; i < count; ++i) values.push_back((i / 2) * 10 + ((i / 2) % 2 == (i % 2)) + 1);
  return values;
}

struct Chart {
  RunResult result;
  RecordingCanvas canvas;
};

void drawChart(std::int32_t t, const std::vector<long double>& values, Chart& chart,
               const TextMetrics& metrics) {
  RankstepState state;
  state.vectorLength = t;
  state.valueCount = static_cast<std::int32_t>(values.size());
  // Index 0 is a filler: the values start at index 1, and valueCount leaves the filler out.
  state.inputSeries = {0.0L};
  state.inputSeries.insert(state.inputSeries.end(), values.begin(), values.end());
  runTestsWithFittedChart(state, chart.canvas, patterntest::buildQuantileTable(), ",",
                          platform::silentObserver(), chart.result, metrics);
}

bool overlap(const RecordingCanvas::Text& a, const RecordingCanvas::Text& b) {
  // Strict comparisons, so boxes that merely share an edge do not overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The controls of rankstep's form, as its form description places them:
// Edit1 at (24, 8) 25 x 21, Label1 at (56, 16) 13 high and as wide as its
// caption (taken here as twice its 176), Button1 at (560, 8) 113 x 25.
const RecordingCanvas::Text kControls[] = {
    {24, 8, 49, 29, "Edit1"}, {56, 16, 56 + 2 * 176, 29, "Label1"}, {560, 8, 673, 33, "Button1"}};

TEST(FittedChart, EverythingInsideThePictureAndNoTextOverAnother) {
  struct Case {
    const char* why;
    std::int32_t t;
    std::vector<long double> values;
  };
  const Case cases[] = {
      {"3000 random values, t = 2", 2, randomValues(3000)},
      {"3000 random values, t = 5 (red line inside)", 5, randomValues(3000)},
      {"3000 rising values: far above the band", 3, risingValues(3000)},
      {"3000 alternating pairs: below the band", 2, alternatingPairs(3000)},
      {"2 000 000 random values, t = 3", 3, randomValues(2'000'000)},
      {"2 000 000 rising values, t = 2", 2, risingValues(2'000'000)},
      {"1001 values: one test", 4, randomValues(1001)},
      {"1000 values: no test", 2, randomValues(1000)},
  };
  // Wider characters leave the layout less room, so every series is also tried with wide and
  // narrow fixed pitches.
  const TextMetrics metricsToTry[] = {estimatedTextMetrics(), fixedPitch(5.0), fixedPitch(8.0)};
  for (const Case& c : cases) {
    for (const TextMetrics& metrics : metricsToTry) {
      // A fresh chart for each pair of series and metrics, since the canvas only ever adds to its
      // lists.
      Chart chart{RunResult{}, RecordingCanvas(metrics)};
      drawChart(c.t, c.values, chart, metrics);
      const RecordingCanvas& canvas = chart.canvas;
      for (const auto& p : canvas.points) {
        // A point is a pixel and must lie below the width and height; the right and bottom of a
        // text box are exclusive and may equal them.
        ASSERT_TRUE(p.x >= 0 && p.x < kPictureWidth && p.y >= 0 && p.y < kPictureHeight)
            << c.why << ": point " << p.x << ", " << p.y;
      }
      for (std::size_t i = 0; i < canvas.texts.size(); ++i) {
        const auto& a = canvas.texts[i];
        ASSERT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= kPictureWidth &&
                    a.bottom <= kPictureHeight)
            << c.why << ": '" << a.text << "' at " << a.left << ", " << a.top << " to " << a.right
            << ", " << a.bottom;
        // Comparing with earlier texts only takes each pair once and never a text with itself.
        for (std::size_t j = 0; j < i; ++j)
          ASSERT_FALSE(overlap(a, canvas.texts[j]))
              << c.why << ": '" << a.text << "' over '" << canvas.texts[j].text << "'";
        for (const auto& control : kControls)
          ASSERT_FALSE(overlap(a, control))
              << c.why << ": '" << a.text << "' under " << control.text;
      }
      for (const auto& p : canvas.points)
        for (const auto& control : kControls)
          ASSERT_FALSE(p.x >= control.left && p.x < control.right && p.y >= control.top &&
                       p.y < control.bottom)
              << c.why << ": point " << p.x << ", " << p.y << " under " << control.text;
      EXPECT_EQ(canvas.ellipses, 0);
    }
  }
}

TEST(FittedChart, TheTestsSpanTheWidthAndTheLineStaysInThePlot) {
  Chart chart{RunResult{}, RecordingCanvas(estimatedTextMetrics())};
  drawChart(3, randomValues(20'000), chart, estimatedTextMetrics());
  const auto& points = chart.canvas.points;
  // The axes come first: the vertical one from the plot's top to its
  // bottom, then the horizontal one to the plot's right end.
  ASSERT_GE(points.size(), 4u);
  const int left = points[0].x, top = points[0].y, bottom = points[1].y;
  const int right = points[3].x;
  // The tests' line is the last move and the lines after it.
  const auto start =
      std::find_if(points.rbegin(), points.rend(), [](const auto& p) { return !p.line; }).base() -
      1;
  // Searching backwards finds the last move; base() refers to the element after it, hence the - 1
  // above. The move is the line's first point, so it belongs to the copy.
  const std::vector<RecordingCanvas::Point> testLine(start, points.end());
  // A test needs one value more than its n, so 20 000 values end at 19750: (19750 - 1000) / 250 +
  // 1 = 76 points.
  ASSERT_EQ(testLine.size(), chart.result.tests.size());  // n = 1000, 1250, ..., 19750
  EXPECT_EQ(testLine.front().x, left);
  EXPECT_EQ(testLine.back().x, right);
  for (const auto& p : testLine) {
    // y grows downwards, so the top is the smaller bound.
    EXPECT_GE(p.y, top);
    EXPECT_LE(p.y, bottom);
  }
  EXPECT_EQ(chart.result.shareText,
            shareTextOf(chart.result.testCount, chart.result.outsideCount, ","));
}

}  // namespace
}  // namespace rankstep
