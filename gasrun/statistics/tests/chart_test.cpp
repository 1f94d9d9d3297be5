#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "gasrun/statistics/density_chart.h"
#include "gasrun/statistics/estimates.h"
#include "gasrun/statistics/tests/drawn_lines.h"
#include "platform/draw_log.h"
#include "platform/user_error.h"

namespace gasrun {
namespace {

using testing::linesOf;

TEST(TickFunctions, StepsAndDecades) {
  struct Case {
    long double x, step;
    std::int32_t exponent;
  };
  // The step is counted in units of the decade: leading values from 1 to below 2 give 0.2, from 2
  // to below 5 give 0.5, and from 5 give 1. So 4.2e8, with exponent 8, has ticks 0.5 * 10^8 = 5e7
  // apart. The pairs 1.99 and 2.0, 4.99 and 5.0 sit on both sides of the limits.
  const Case cases[] = {
      {1.0L, 0.2L, 0},     {10.0L, 0.2L, 1},  {0.1L, 0.2L, -1},  // decades around 1
      {3.7e-9L, 0.5L, -9}, {4.2e8L, 0.5L, 8},                    // the chart of ChartTest
      {2.0L, 0.5L, 0},     {4.99L, 0.5L, 0},  {5.0L, 1.0L, 0},  {9.99L, 1.0L, 0}, {1.99L, 0.2L, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tickStep(c.x), c.step) << static_cast<double>(c.x);
    EXPECT_EQ(decadeExponent(c.x), c.exponent) << static_cast<double>(c.x);
  }
  // None of these values has a decade, so an exception is expected instead of a step.
  for (const long double bad : {0.0L, -1.0L, std::numeric_limits<long double>::infinity()})
    EXPECT_THROW(tickStep(bad), platform::UserError);
}

// Two intervals with largest value 3.7e-9 and mean 1 / 4.2e8.
class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second interval brings the sum to 4.7619e-9 = 2 / 4.2e8, which makes the estimated rate
    // 4.2e8. Slot 0 is unused.
    series = {0.0L, 3.7e-9L, 1.061904761904762e-9L};
    lambda = estimateLambda(series, 2);
    m = maxInterval(series, 2);
    std::ostringstream out;
    platform::DrawLogCanvas log(out);
    // The step m / 400 moves one pixel along the time axis, which runs from x = 245 to 645.
    drawDensityChart(log, series, 2, lambda, m, m / 400.0L, ",");
    lines = linesOf(out.str());
  }
  extendedvektor series;
  long double lambda = 0, m = 0;
  std::vector<std::string> lines;
};

TEST_F(ChartTest, CurvesInOrder) {
  ASSERT_GE(lines.size(), 1214u);
  // The exponential curve: the vertical first segment, 401 points, and its
  // end at 260 - trunc(200 exp(-4.2e8 * 3.7e-9)) = 260 - trunc(42.28).
  EXPECT_EQ(lines[0], "move 245 260");
  // At time 0 the density equals the rate and is drawn 200 pixels above the axis: 260 - 200 = 60.
  EXPECT_EQ(lines[1], "line 245 60");
  // Point i of the curve is lines[1 + i], so the last one, i = 400, is found at 401.
  EXPECT_EQ(lines[401], "line 645 218");
  // The time axis.
  EXPECT_EQ(lines[402], "move 245 260");
  EXPECT_EQ(lines[403], "line 645 260");
  // The kernel curve: a move and 400 red segments, the pen set before each.
  EXPECT_EQ(lines[404].substr(0, 9), "move 245 ");
  for (std::size_t i = 1; i <= 400; ++i) {
    ASSERT_EQ(lines[403 + 2 * i], "pen 255 0 0");
    ASSERT_EQ(lines[404 + 2 * i].substr(0, 5 + std::to_string(245 + i).size() + 1),
              "line " + std::to_string(245 + i) + " ");
  }
  // Legend.
  const std::vector<std::string> legend = {
      "pen 0 0 0",
      "move 245 300",
      "pen 255 0 0",
      "line 285 300",
      "pen 0 0 0",
      "text 285 294   Kerndichteschätzer",
      "text 285 312   Parametrisch geschätzte Dichtefunktion der Exponentialverteilung",
      "move 245 320",
      "line 285 320"};
  for (std::size_t i = 0; i < legend.size(); ++i) EXPECT_EQ(lines[1205 + i], legend[i]);
}

TEST_F(ChartTest, TicksAndRateLabelOfTwoIntervals) {
  // Time axis: step 5e-10, 7 ticks every 54 pixels.
  const char* timeLabels[] = {"5,0E-10", "1,0E-9", "1,5E-9", "2,0E-9",
                              "2,5E-9",  "3,0E-9", "3,5E-9"};
  // One step is 5e-10 / 3.7e-9 * 400 = 54.05 pixels, cut to 54, so the first tick is at 245 + 54 =
  // 299. Seven steps reach 3.5e-9; an eighth would pass the largest interval.
  std::size_t at = 1214;
  for (int k = 0; k < 7; ++k) {
    const int x = 299 + 54 * k;
    EXPECT_EQ(lines[at++], "move " + std::to_string(x) + " 265");
    EXPECT_EQ(lines[at++], "line " + std::to_string(x) + " 260");
    EXPECT_EQ(lines[at++], "text " + std::to_string(x - 15) + " 268 " + timeLabels[k]);
  }
  EXPECT_EQ(lines[at++], "text 655 267 [s]");
  // Density axis: step 5e7, 8 ticks every 23 pixels.
  const char* densityLabels[] = {"5,0E+7", "1,0E+8", "1,5E+8", "2,0E+8",
                                 "2,5E+8", "3,0E+8", "3,5E+8", "4,0E+8"};
  // One step is 5e7 / 4.2e8 * 200 = 23.8 pixels, cut to 23, which puts the first tick at 260 - 23
  // = 237. The eighth label, 4.0e8, is the last below the rate.
  for (int k = 0; k < 8; ++k) {
    const int y = 237 - 23 * k;
    EXPECT_EQ(lines[at++], "move 240 " + std::to_string(y));
    EXPECT_EQ(lines[at++], "line 245 " + std::to_string(y));
    EXPECT_EQ(lines[at++], "text 200 " + std::to_string(y - 7) + " " + densityLabels[k]);
  }
  const std::vector<std::string> rateMark = {"move 240 60", "line 245 60", "text 210 53 [1/s]",
                                             "text 250 53 4,200000000E+8",
                                             "text 335 53 (= geschätztes Lamda)"};
  for (const auto& line : rateMark) EXPECT_EQ(lines[at++], line);
  // The whole log must be used up, so an extra call at the end fails as well.
  EXPECT_EQ(at, lines.size());
}

TEST(EventTable, CountsAndShares) {
  struct Case {
    std::int32_t K, N;
    const char *collisions, *collisionShare, *reflections, *reflectionShare;
  };
  // The reflections are the remainder, 1000 - 523 = 477. The second case has collisions only and
  // shows that whole shares are written without decimals.
  const Case cases[] = {{523, 1000, "523", "0,523", "477", "0,477"},
                        {1000, 1000, "1000", "1", "0", "0"}};
  for (const auto& c : cases) {
    std::ostringstream out;
    platform::DrawLogCanvas log(out);
    drawEventTable(log, c.K, c.N, ",");
    const auto lines = linesOf(out.str());
    const std::vector<std::string> expected = {"move 80 400",
                                               "line 80 510",
                                               "move 180 400",
                                               "line 180 510",
                                               "move 130 400",
                                               "line 130 510",
                                               "move 24 430",
                                               "line 180 430",
                                               "move 24 470",
                                               "line 180 470",
                                               "move 24 510",
                                               "line 180 510",
                                               "text 24 445 Kollisionen",
                                               "text 24 485 Reflexionen",
                                               "text 90 415 Anzahl",
                                               "text 140 415 Anteil",
                                               std::string("text 90 445 ") + c.collisions,
                                               std::string("text 140 445 ") + c.collisionShare,
                                               std::string("text 90 485 ") + c.reflections,
                                               std::string("text 140 485 ") + c.reflectionShare};
    // Comparing the whole list checks the order of the calls and their number too.
    EXPECT_EQ(lines, expected);
  }
}

}  // namespace
}  // namespace gasrun
