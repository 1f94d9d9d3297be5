/*
 * Turns test results into German text and classifies warnings. The tie count from equalNeighbours
 * is what equalNeighboursWarning expects as tied; it stores the raw numbers beside a sentence
 * whose share comes from percentText. Number texts take their decimal separator from the caller,
 * and no state is kept between calls.
 */
#include "patterntest/warnings.h"

#include "platform/number_text.h"

namespace patterntest {

const char* warningKindName(WarningKind kind) {
  switch (kind) {
    case WarningKind::equalNeighbours:
      return "equalNeighbours";
    case WarningKind::tooFewValues:
      return "tooFewValues";
    case WarningKind::testsLeftOfRedLine:
      return "testsLeftOfRedLine";
    case WarningKind::cutLine:
      return "cutLine";
    case WarningKind::columns:
      return "columns";
    case WarningKind::missing:
      return "missing";
  }
  return "";
}

std::int64_t equalNeighbours(const extendedvektor& series, std::int32_t count) {
  std::int64_t tied = 0;
  // Values sit at 1..count, so i stops at count - 1 and i + 1 stays within them; a count below 2
  // gives 0. A run of three equal values adds two pairs.
  for (std::int32_t i = 1; i < count; ++i)
    tied += series[static_cast<std::size_t>(i)] == series[static_cast<std::size_t>(i) + 1];
  return tied;
}

Warning equalNeighboursWarning(std::int64_t tied, std::int64_t pairs, std::string_view separator,
                               bool permutationReference) {
  Warning warning;
  warning.kind = WarningKind::equalNeighbours;
  warning.count = tied;
  warning.total = pairs;
  // pairs must not be 0, since the share divides by it. With 3 of 120 the share is 0.025, which
  // percentText scales to 2.5.
  const long double share = static_cast<long double>(tied) / static_cast<long double>(pairs);
  warning.text = "Gleiche Nachbarwerte: " + platform::integerText(tied) + " von " +
                 platform::integerText(pairs) + " Nachbarpaaren (" + percentText(share, separator) +
                 ") sind gleich; " +
                 (permutationReference
                      ? "sie zählen als Anstieg, deshalb beruht das Urteil auf Permutationen statt "
                        "auf der Chi-Quadrat-Näherung"
                      : "der Test setzt stetige Werte voraus und zählt Gleichstände als Anstieg");
  return warning;
}

std::string pValueText(double p, std::string_view separator) {
  if (p < 0.0001) return "p < " + platform::generalText(0.0001L, 2, 1, separator);
  const std::string text = platform::generalText(static_cast<long double>(p), 2, 1, separator);
  // A p just below the 5 % level would round to it and read as inside.
  const std::string level = platform::generalText(0.05L, 2, 1, separator);
  // Comparing the rounded texts catches exactly the p that would print as the level: 0.0499 rounds
  // to 0.050 and becomes a bound, while 0.0494 stays 0.049.
  if (p < 0.05 && text == level) return "p < " + level;
  return "p = " + text;
}

std::string percentText(long double share, std::string_view separator) {
  return platform::generalText(share * 100.0L, 3, 1, separator) + " %";
}

std::string listOfT(const std::vector<std::int32_t>& ts) {
  std::string text = "t = ";
  for (std::size_t i = 0; i < ts.size(); ++i) {
    // Only the last element gets the "und"; a single t gets no separator, and an empty list leaves
    // the bare prefix.
    if (i > 0) text += i + 1 == ts.size() ? " und " : ", ";
    text += std::to_string(ts[i]);
  }
  return text;
}

bool changesReading(WarningKind kind) {
  // Columns read interleaved make any verdict one on a mixture.
  return kind == WarningKind::equalNeighbours || kind == WarningKind::columns;
}

}  // namespace patterntest
