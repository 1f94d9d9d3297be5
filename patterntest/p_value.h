// The p-value of a test: the probability that a chi-square variable with
// t! - 1 degrees of freedom reaches the statistic, for independent values.
#pragma once

#include <cstdint>

namespace patterntest {

// P(X >= statistic) for X chi-square with `degreesOfFreedom` degrees of
// freedom: the regularized upper incomplete gamma function Q(dof/2, S/2).
// 1 for a statistic of 0 or less, NaN for NaN. Leaves the floating-point
// flags as it found them, so that it never raises the run's error channel.
double chiSquareUpperTail(long double statistic, std::int64_t degreesOfFreedom);

// The p-value of the test of vector length t (t! - 1 degrees of freedom).
double pValue(long double statistic, std::int32_t t);

}  // namespace patterntest
