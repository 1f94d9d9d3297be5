#include "patterntest/p_value.h"

#include <boost/math/special_functions/gamma.hpp>
#include <cfenv>
#include <cmath>
#include <limits>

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

double pValue(long double statistic, std::int32_t t) {
  return chiSquareUpperTail(statistic, std::int64_t{factorial(t)} - 1);
}

}  // namespace patterntest
