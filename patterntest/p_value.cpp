#include "patterntest/p_value.h"

#include <algorithm>
#include <boost/math/special_functions/gamma.hpp>
#include <cfenv>
#include <cmath>
#include <limits>
#include <numeric>

#include "patterntest/classification.h"

namespace patterntest {

namespace {

// Errors become return values: the arguments are checked here, and the
// result of an extreme tail underflows to 0 as it should.
using QuietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

// Saves the floating-point flags and restores them when it goes: the
// special function may raise flags on its way (a division by zero at a
// statistic of 0, for one) that are no failure of the run.
class SavedFloatingPointFlags {
 public:
  SavedFloatingPointFlags() { std::fegetexceptflag(&flags_, FE_ALL_EXCEPT); }
  ~SavedFloatingPointFlags() { std::fesetexceptflag(&flags_, FE_ALL_EXCEPT); }
  SavedFloatingPointFlags(const SavedFloatingPointFlags&) = delete;
  SavedFloatingPointFlags& operator=(const SavedFloatingPointFlags&) = delete;

 private:
  std::fexcept_t flags_{};
};

}  // namespace

double chiSquareUpperTail(long double statistic, std::int64_t degreesOfFreedom) {
  if (std::isnan(statistic)) return std::numeric_limits<double>::quiet_NaN();
  if (!(statistic > 0.0L)) return 1.0;
  if (std::isinf(statistic)) return 0.0;
  const SavedFloatingPointFlags saved;
  const long double half = static_cast<long double>(degreesOfFreedom) / 2.0L;
  return static_cast<double>(boost::math::gamma_q(half, statistic / 2.0L, QuietPolicy()));
}

double chiSquareLowerTail(long double statistic, std::int64_t degreesOfFreedom) {
  if (std::isnan(statistic)) return std::numeric_limits<double>::quiet_NaN();
  if (!(statistic > 0.0L)) return 0.0;
  if (std::isinf(statistic)) return 1.0;
  const SavedFloatingPointFlags saved;
  const long double half = static_cast<long double>(degreesOfFreedom) / 2.0L;
  return static_cast<double>(boost::math::gamma_p(half, statistic / 2.0L, QuietPolicy()));
}

double pValue(long double statistic, std::int32_t t) {
  return chiSquareUpperTail(statistic, std::int64_t{factorial(t)} - 1);
}

double pValueTwoSided(long double statistic, std::int32_t t) {
  const std::int64_t degreesOfFreedom = std::int64_t{factorial(t)} - 1;
  const double upper = chiSquareUpperTail(statistic, degreesOfFreedom);
  const double lower = chiSquareLowerTail(statistic, degreesOfFreedom);
  if (std::isnan(upper) || std::isnan(lower)) return std::numeric_limits<double>::quiet_NaN();
  return std::min(1.0, 2.0 * std::min(upper, lower));
}

std::vector<double> holmAdjusted(const std::vector<double>& pValues) {
  const std::size_t m = pValues.size();
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&pValues](std::size_t a, std::size_t b) { return pValues[a] < pValues[b]; });
  std::vector<double> adjusted(m);
  double running = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const double scaled = std::min(1.0, static_cast<double>(m - i) * pValues[order[i]]);
    // The running maximum keeps the adjusted values in the order of the
    // p-values, and gives equal p-values equal adjusted ones.
    running = std::max(running, scaled);
    adjusted[order[i]] = running;
  }
  return adjusted;
}

}  // namespace patterntest
