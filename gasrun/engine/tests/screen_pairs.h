// Test pairs for the pair screen and its margins: a uniform draw and a
// partner that grazes a disk.
#pragma once

#include <cmath>
#include <cstdint>

namespace gasrun::testing {

struct Disk {
  long double x, y, vx, vy;
};

class Draws {
 public:
  // Uniform in [-1, 1).
  long double next() {
    state_ ^= state_ << 13, state_ ^= state_ >> 7, state_ ^= state_ << 17;
    return static_cast<long double>(state_ >> 11) * 0x1p-52L - 1.0L;
  }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// Partner b of a whose relative path passes at (1 + eps) S from a's centre,
// lambda / |dv| seconds before (lambda > 0) or after its closest approach.
inline Disk grazing(const Disk& a, long double S, long double phi, long double speed,
                    long double lambda, long double eps) {
  const long double ex = std::cos(phi), ey = std::sin(phi);
  const long double offset = S * (1 + eps);
  const long double dx = -lambda * ex - offset * ey, dy = -lambda * ey + offset * ex;
  return {a.x + dx, a.y + dy, a.vx + speed * ex, a.vy + speed * ey};
}

}  // namespace gasrun::testing
