/*
 * Checks which frame a run has drawn by the time its missing data file stops it. The run is
 * started with a path that does not exist, and the log of everything that reached the canvas
 * before the error is compared as one string with the expected operations, so a changed
 * coordinate, text or order fails. A separate table checks the red line's x for t from 2 to 9.
 */
#include "rankstep/chart_frame.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/draw_log.h"
#include "platform/user_error.h"
#include "rankstep/calculation_run.h"

namespace rankstep {
namespace {

// The frame, operation by operation in drawing order; only the red
// line's x and the two quantile texts depend on t.
std::string expectedFrame(int redX, const std::string& upper, const std::string& lower) {
  const std::string red = std::to_string(redX);
  return "move 50 150\nline 505 150\n"
         "move 50 200\nline 505 200\n"
         "move 50 120\nline 50 230\n"
         "move 50 230\nline 505 230\n"
         "text 35 240 1000\n"
         "move 149 230\nline 149 235\ntext 129 237 25 000\n"
         "move 249 230\nline 249 235\ntext 229 237 50 000\n"
         "move 349 230\nline 349 235\ntext 329 237 75 000\n"
         "move 449 230\nline 449 235\ntext 429 237 100 000\n"
         "pen 255 0 0\nmove " +
         red + " 120\nline " + red +
         " 230\npen 0 0 0\n"
         "text 506 142 " +
         upper +
         "\n"
         "text 35 105 Testwerte\n"
         "font-size 14\n"
         "text 50 70 Permutationstests für Teildatenvektoren x unterschiedlicher Länge n\n"
         "font-size 8\n"
         "text 558 142 0.975-Quantil*\n"
         "text 507 222 n\n"
         "text 558 168 Annahmebereich\n"
         "text 558 195 0.025-Quantil*\n"
         "text 50 260 Anzahl berücksichtigte Daten n (Start mit 1000 Daten; Datensatz x wird "
         "jeweils um 250 Daten erweitert)\n"
         "text 50 280 Rechts der roten Linie gilt k>5*t! (k = (n - (n mod t))/t)\n"
         "text 50 295 *Berechnet mit Excel Microsoft 2002 mit CHIINV für t! = 2!,...,6! und mit "
         "NORMVINV für 7!,...,9!, gerundet auf drei Stellen\n"
         "text 506 195 " +
         lower + "\n";
}

// A run whose data file is missing draws exactly the clear and the frame.
std::string drawnBeforeTheFile(const char* fieldText, const char* separator) {
  RankstepState state;
  // A null text leaves the state as constructed; an emptied field would be a different case, with
  // edit1Change called on "".
  if (fieldText != nullptr) edit1Change(state, fieldText);
  std::ostringstream log;
  platform::DrawLogCanvas canvas(log);
  // The log outlives the throw, so what was drawn before it can still be returned. ASSERT_THROW
  // would not compile here, in a function that returns a value.
  EXPECT_THROW(
      button1Click(state, canvas,
                   {.decimalSeparator = separator, .dataPath = "/nonexistent-directory/in.txt"}),
      platform::UserError);
  return log.str();
}

TEST(ChartFrame, OperationsInTheirOrder) {
  struct Case {
    const char* fieldText;  // nullptr: the field was never changed
    const char* separator;
    std::string expected;
  };
  // t = 2 and t = 3 share x = 49, so in the first case only the quantile texts tell which t an
  // unchanged field stands for. The separator changes those two texts alone; the captions with
  // 0.975 and 0.025 keep their point.
  const Case cases[] = {
      {nullptr, ".", expectedFrame(49, "5.024", "0.001")},
      {"5", ".", expectedFrame(61, "151.084", "90.7")},
      {"5", ",", expectedFrame(61, "151,084", "90,7")},
      {"6", ".", expectedFrame(135, "795.2", "646.588")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(drawnBeforeTheFile(c.fieldText, c.separator), "clear\n" + c.expected)
        << (c.fieldText ? c.fieldText : "unchanged field") << " with '" << c.separator << "'";
}

TEST(ChartFrame, RedLineStandsWhereTheTestsReachFiveTimesTFactorialVectors) {
  // (5 t! t) div 250 + 49; from t = 7 on it lies right of the client area.
  const std::int32_t expected[] = {49, 49, 50, 61, 135, 754, 6500, 65367};
  // For t = 6: 5 * 720 * 6 = 21600, div 250 = 86, plus 49 = 135. The division drops the remainder,
  // which puts t = 2 (20) and t = 3 (90) both at 49.
  for (std::int32_t t = 2; t <= 9; ++t) EXPECT_EQ(redLineX(t), expected[t - 2]) << "t = " << t;
}

}  // namespace
}  // namespace rankstep
