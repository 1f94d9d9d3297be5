// The texts of a verdict that both programs share: its reference
// distribution, its reading of a statistic outside the acceptance region,
// and why the drawn band may read a statistic otherwise than the verdict.
#pragma once

#include <cstdint>
#include <string>

namespace patterntest {

// The verdict's p is below this: the statistic lies outside the acceptance
// region.
inline constexpr double kLevel = 0.05;

// "999", "9 999", "10 000": groups of three digits parted by a blank.
std::string groupedInteger(std::int64_t value);

// "Chi-Quadrat-Näherung" for no permutations; "Permutationstest, 9 999
// Permutationen" when all B were drawn; "Permutationstest, 240 von
// höchstens 9 999 Permutationen" after a sequential stop.
std::string referenceText(std::int64_t permutations, std::int64_t drawn);

// What a statistic outside the acceptance region says: above it,
// "Hinweis auf Abhängigkeit"; below it, "auffällig gleichmäßig" (the class
// counts are more even than chance allows).
const char* sideText(bool below);

// Why the drawn band (the quantile table) can part from the verdict.
enum class BandMismatch {
  ties,                    // the verdict's permutations take the ties into account
  fewVectors,              // k < 5 t!: the chi-square approximation is coarse
  normalApproximation,     // t >= 7: the table holds the normal approximation's quantiles
  roundedQuantiles,        // t <= 6: the table's quantiles are rounded
  chiSquareApproximation,  // permutations asked for, no ties and enough vectors
};

// The reason for a verdict of vector length t with k vectors, taken from
// permutations or not, on values with or without equal values.
BandMismatch bandMismatchOf(bool permutation, bool tied, bool fewVectors, std::int32_t t);

// Where the drawn band puts a statistic.
enum class BandPlace { inside, above, below };

// The place of a statistic at band position P (0 and 50 at the band's
// ends) that the band test puts inside or not.
BandPlace bandPlaceOf(bool insideBand, long double position);

// Whether the band reads a statistic otherwise than a verdict that puts it
// inside or outside (below: on the small side).
bool bandDisagrees(BandPlace place, bool inside, bool below);

// "der Punkt liegt oberhalb des gezeichneten Bandes, das nur für Werte ohne
// Gleichstände gilt": `subject` names the statistic's mark.
std::string bandMismatchText(const std::string& subject, BandPlace place, BandMismatch why);

}  // namespace patterntest
