// Bit-for-bit comparison of extended reals for the engine tests: the ten
// significant bytes of the x87 format, so that 0 and -0 differ and a NaN
// equals a NaN of the same bits.
#pragma once

#include <cstring>

namespace gasrun {

inline bool sameBits(long double a, long double b) {
  return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace gasrun
