// Pearson's chi-square statistic of the class counts against the uniform
// expectation k/t!, and its acceptance band between the 0.025 and 0.975
// quantiles of the quantile table for t = 2..9.
#pragma once

#include <cstdint>

#include "patterntest/classification.h"
#include "platform/types.h"

namespace patterntest {

// Lowest and highest vector length the quantile table covers.
inline constexpr int kSmallestTestedLength = 2;
inline constexpr int kLargestTestedLength = 9;

// 17 entries: entry t-1 the 0.025 quantile, entry t+7 the 0.975 quantile,
// for t = 2..9; entry 0 is 0. The constants are fixed (chi-square quantiles
// with t!-1 degrees of freedom, for t >= 7 from the normal approximation,
// rounded to three decimals, a few off by one in the last place) and never
// recomputed.
extendedvektor buildQuantileTable();

// S = sum over the classes, in class order, of (c - e)^2 / e with e = k/t!;
// each term is divided on its own and added to the running sum.
long double chiSquareStatistic(const ClassCounts& classCounts, std::int32_t t, std::int32_t k);

// ((S - q_low) * 50) / (q_high - q_low): 0 on the 0.025 quantile, 50 on the
// 0.975 quantile.
long double bandPosition(long double statistic, std::int32_t t,
                         const extendedvektor& quantileTable);

// q_low <= S <= q_high; both ends belong to the band.
bool inAcceptanceBand(long double statistic, std::int32_t t, const extendedvektor& quantileTable);

}  // namespace patterntest
