/*
 * Builds the German phrases for a verdict and works out whether, and why, the drawn band reads a
 * statistic differently. The place from bandPlaceOf feeds bandDisagrees, and together with the
 * reason from bandMismatchOf it feeds bandMismatchText. No state is kept between calls, so results
 * depend on the arguments alone.
 */
#include "patterntest/verdict_text.h"

namespace patterntest {

std::string groupedInteger(std::int64_t value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come: for 10000 the blank falls at i = 2, where 5 - 2 = 3 remain.
    // i > 0 prevents a leading blank for 999.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ' ';
    text += digits[i];
  }
  return value < 0 ? "-" + text : text;
}

std::string referenceText(std::int64_t permutations, std::int64_t drawn) {
  if (permutations <= 0) return "Chi-Quadrat-Näherung";
  if (drawn < permutations)
    return "Permutationstest, " + groupedInteger(drawn) + " von höchstens " +
           groupedInteger(permutations) + " Permutationen";
  return "Permutationstest, " + groupedInteger(permutations) + " Permutationen";
}

const char* sideText(bool below) {
  return below ? "auffällig gleichmäßig" : "Hinweis auf Abhängigkeit";
}

BandMismatch bandMismatchOf(bool permutation, bool tied, bool fewVectors, std::int32_t t) {
  // The order sets the priority: ties win over few vectors, and without permutations only t
  // decides.
  if (permutation && tied) return BandMismatch::ties;
  if (permutation && fewVectors) return BandMismatch::fewVectors;
  if (permutation) return BandMismatch::chiSquareApproximation;
  return t >= 7 ? BandMismatch::normalApproximation : BandMismatch::roundedQuantiles;
}

BandPlace bandPlaceOf(bool insideBand, long double position) {
  if (insideBand) return BandPlace::inside;
  // Only the sign matters here, so a position within 0 to 50 that the band test rejected counts as
  // above.
  return position < 0.0L ? BandPlace::below : BandPlace::above;
}

bool bandDisagrees(BandPlace place, bool inside, bool below) {
  if (inside) return place != BandPlace::inside;
  // Being outside on the opposite side is also a disagreement.
  return place != (below ? BandPlace::below : BandPlace::above);
}

std::string bandMismatchText(const std::string& subject, BandPlace place, BandMismatch why) {
  const char* where = place == BandPlace::inside  ? " liegt im gezeichneten Band, "
                      : place == BandPlace::above ? " liegt oberhalb des gezeichneten Bandes, "
                                                  : " liegt unterhalb des gezeichneten Bandes, ";
  std::string text = subject + where;
  switch (why) {
    case BandMismatch::ties:
      return text + "das nur für Werte ohne Gleichstände gilt";
    case BandMismatch::fewVectors:
      return text + "das auf der Chi-Quadrat-Näherung beruht, die für k < 5t! grob ist";
    case BandMismatch::normalApproximation:
      return text + "das für t >= 7 auf der Normalnäherung beruht";
    case BandMismatch::roundedQuantiles:
      return text + "dessen Grenzen auf drei Stellen gerundet sind";
    case BandMismatch::chiSquareApproximation:
      return text + "das auf der Chi-Quadrat-Näherung beruht";
  }
  return text;
}

}  // namespace patterntest
