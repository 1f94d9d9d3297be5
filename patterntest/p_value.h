// The p-values of a test against the chi-square distribution with t! - 1
// degrees of freedom, and Holm's adjustment of a family of p-values.
#pragma once

#include <cstdint>
#include <vector>

namespace patterntest {

// P(X >= statistic) for X chi-square with `degreesOfFreedom` degrees of
// freedom: the regularized upper incomplete gamma function Q(dof/2, S/2).
// 1 for a statistic of 0 or less, NaN for NaN. Leaves the floating-point
// flags as it found them, so that it never raises the run's error channel.
double chiSquareUpperTail(long double statistic, std::int64_t degreesOfFreedom);

// P(X <= statistic), the regularized lower incomplete gamma function
// P(dof/2, S/2): 0 for a statistic of 0 or less, NaN for NaN. Flags as
// chiSquareUpperTail.
double chiSquareLowerTail(long double statistic, std::int64_t degreesOfFreedom);

// The p-value of the test of vector length t (t! - 1 degrees of freedom):
// the upper tail, the chance of a statistic at least this large.
double pValue(long double statistic, std::int32_t t);

// The two-sided p-value, matching the band's two ends: 2 min(P(X >= S),
// P(X <= S)), at most 1. Small when S is too large (dependence) and when it
// is too small (counts more even than chance allows).
double pValueTwoSided(long double statistic, std::int32_t t);

// Holm's step-down adjustment: with the m p-values in ascending order
// p(1) <= ... <= p(m), the adjusted p(i) is max over j <= i of
// min(1, (m - j + 1) p(j)), returned in the order given. Rejecting where an
// adjusted p lies below alpha holds the family-wise error at alpha under
// any dependence between the tests.
std::vector<double> holmAdjusted(const std::vector<double>& pValues);

}  // namespace patterntest
