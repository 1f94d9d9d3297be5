/*
 * Converts real coordinates to int pixels, limiting the value before the cast, which is undefined
 * outside int's range.
 */
#include "platform/canvas.h"

#include <climits>
#include <cmath>

namespace platform {

int truncToPixel(long double value) {
  // NaN would fail both range comparisons and reach the cast.
  if (std::isnan(value)) return 0;
  const long double truncated = std::trunc(value);
  if (truncated >= static_cast<long double>(INT_MAX)) return INT_MAX;
  if (truncated <= static_cast<long double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(truncated);
}

}  // namespace platform
