/*
 * Draws the fixed parts of the chart at pixel positions that do not depend on the data. Only the
 * red line and the two quantile labels change with t. The tests' line and the summary are drawn
 * later on the same canvas, so the frame has to come first and hand back a black pen and the small
 * font.
 */
#include "rankstep/chart_frame.h"

#include "patterntest/classification.h"
#include "platform/number_text.h"

namespace rankstep {

namespace {

void line(platform::Canvas& canvas, int x1, int y1, int x2, int y2) {
  canvas.moveTo(x1, y1);
  canvas.lineTo(x2, y2);
}

void tick(platform::Canvas& canvas, int x, std::string_view label) {
  line(canvas, x, 230, x, 235);
  canvas.textOut(x - 20, 237, label);
}

}  // namespace

std::int32_t redLineX(std::int32_t t) {
  // The products come before the integer division, which drops the remainder: t = 2 gives 20 / 250
  // + 49 = 49, t = 6 gives 21600 / 250 + 49 = 135. For t = 7 the result is 754, beyond the axis
  // end at 505.
  return 5 * patterntest::factorial(t) * t / 250 + 49;
}

void drawChartFrame(platform::Canvas& canvas, std::int32_t t, const extendedvektor& quantileTable,
                    std::string_view separator) {
  // The table holds the lower quantiles at t - 1 and the upper ones eight places on: t = 2 reads 9
  // and 1, t = 9 reads 16 and 8.
  const long double upperQuantile = quantileTable[static_cast<std::size_t>(t) + 7];
  const long double lowerQuantile = quantileTable[static_cast<std::size_t>(t) - 1];

  // Band edges and axes.
  line(canvas, 50, 150, 505, 150);
  line(canvas, 50, 200, 505, 200);
  line(canvas, 50, 120, 50, 230);
  line(canvas, 50, 230, 505, 230);

  // The horizontal axis: n = 1000 at the vertical axis, then 250 data to a
  // pixel with ticks at n / 250 + 49.
  canvas.textOut(35, 240, "1000");
  tick(canvas, 149, "25 000");
  tick(canvas, 249, "50 000");
  tick(canvas, 349, "75 000");
  tick(canvas, 449, "100 000");

  const int x = redLineX(t);
  canvas.setPenColor(platform::kRed);
  line(canvas, x, 120, x, 230);
  canvas.setPenColor(platform::kBlack);

  canvas.textOut(506, 142, platform::plainText(upperQuantile, separator));
  canvas.textOut(35, 105, "Testwerte");
  canvas.setFontSize(14);
  canvas.textOut(50, 70, "Permutationstests für Teildatenvektoren x unterschiedlicher Länge n");
  canvas.setFontSize(8);
  canvas.textOut(558, 142, "0.975-Quantil*");
  canvas.textOut(507, 222, "n");
  canvas.textOut(558, 168, "Annahmebereich");
  canvas.textOut(558, 195, "0.025-Quantil*");
  canvas.textOut(50, 260,
                 "Anzahl berücksichtigte Daten n (Start mit 1000 Daten; Datensatz x wird jeweils "
                 "um 250 Daten erweitert)");
  canvas.textOut(50, 280, "Rechts der roten Linie gilt k>5*t! (k = (n - (n mod t))/t)");
  canvas.textOut(50, 295,
                 "*Berechnet mit Excel Microsoft 2002 mit CHIINV für t! = 2!,...,6! und mit "
                 "NORMVINV für 7!,...,9!, gerundet auf drei Stellen");
  canvas.textOut(506, 195, platform::plainText(lowerQuantile, separator));
}

}  // namespace rankstep
