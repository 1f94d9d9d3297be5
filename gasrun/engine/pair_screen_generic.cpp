// The pair screen's generic kernels (GCC vector extensions, compiled for
// AVX2 and for the baseline with target_clones), and the choice of the
// kernels by the vector width.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "gasrun/engine/pair_screen_kernels.h"

namespace gasrun::screen {

namespace {

// Four doubles at a time (one AVX2 register, two SSE2 registers), loaded
// and stored without alignment requirements.
typedef double Lanes __attribute__((vector_size(32), aligned(8)));
typedef std::int64_t Mask __attribute__((vector_size(32), aligned(8)));
// Lanes{} + v is a vector with every lane v (GCC broadcasts a scalar operand).
constexpr std::size_t kLanes = 4;
// Eight floats in the same width.
typedef float FloatLanes __attribute__((vector_size(32), aligned(4)));
typedef std::int32_t FloatMask __attribute__((vector_size(32), aligned(4)));
constexpr std::size_t kFloatLanes = 8;
// Four step counts, and four floats (half the width), for the copies'
// refresh.
typedef std::int64_t StepLanes __attribute__((vector_size(32), aligned(8)));
typedef float FloatHalfLanes __attribute__((vector_size(16), aligned(4)));

// Folded within the register (two shuffles), not lane by lane through memory.
bool anyLane(const Mask& m) {
  const Mask half = m | __builtin_shufflevector(m, m, 2, 3, 0, 1);
  const Mask all = half | __builtin_shufflevector(half, half, 1, 0, 3, 2);
  return all[0] != 0;
}

// The vectors in memory, aligned to their scalars only. A packed wrapper
// makes every access an unaligned one: through a plain vector pointer or
// reference, clang compiles aligned accesses whatever alignment the
// typedef declares (and faults on these addresses).
struct [[gnu::packed]] LanesInMemory {
  Lanes lanes;
};
struct [[gnu::packed]] FloatLanesInMemory {
  FloatLanes lanes;
};
struct [[gnu::packed]] StepLanesInMemory {
  StepLanes lanes;
};
struct [[gnu::packed]] FloatHalfLanesInMemory {
  FloatHalfLanes lanes;
};
const LanesInMemory& lanesAt(const double* p) {
  return *reinterpret_cast<const LanesInMemory*>(p);
}
LanesInMemory& lanesAt(double* p) {
  return *reinterpret_cast<LanesInMemory*>(p);
}
const FloatLanesInMemory& floatLanesAt(const float* p) {
  return *reinterpret_cast<const FloatLanesInMemory*>(p);
}
const StepLanesInMemory& stepLanesAt(const std::int64_t* p) {
  return *reinterpret_cast<const StepLanesInMemory*>(p);
}
FloatHalfLanesInMemory& floatHalfLanesAt(float* p) {
  return *reinterpret_cast<FloatHalfLanesInMemory*>(p);
}

// A lane pair of the float mask is nonzero exactly when either lane is.
bool anyFloatLane(const FloatMask& m) {
  return anyLane(__builtin_bit_cast(Mask, m));
}

void appendHits(const Mask& hit, std::size_t j, std::int32_t first,
                std::vector<std::int32_t>& out) {
  for (std::size_t k = 0; k < kLanes; ++k)
    if (hit[k]) out.push_back(first + static_cast<std::int32_t>(j + k));
}

}  // namespace

// Four particles at a time, the same operations in each lane as for one;
// the maxima are exact whatever the order.
__attribute__((target_clones("avx2", "default"))) EpochMaxima refreshEpoch(
    std::size_t n, const EpochCopies& copies, const std::int64_t* synced, std::int64_t exactUpTo,
    const double* exactX, const double* exactY, const double* exactT, double clock) {
  EpochMaxima maxima;
  const auto one = [&](std::size_t k) {
    const bool fromExact = synced[k] <= exactUpTo;
    copies.x[k] = copyAt(fromExact ? exactX[k] : copies.x[k], copies.vx[k], clock);
    copies.y[k] = copyAt(fromExact ? exactY[k] : copies.y[k], copies.vy[k], clock);
    copies.t[k] = (fromExact ? exactT[k] : copies.t[k]) - clock;
    copies.xf[k] = static_cast<float>(copies.x[k]);
    copies.yf[k] = static_cast<float>(copies.y[k]);
    maxima.position = std::max({maxima.position, std::fabs(copies.x[k]), std::fabs(copies.y[k])});
    if (std::fabs(copies.t[k]) < kFar)
      maxima.eventTime = std::max(maxima.eventTime, std::fabs(copies.t[k]));
  };
  const Lanes c = Lanes{} + clock, far = Lanes{} + kFar;
  Lanes positions = Lanes{}, times = Lanes{};
  std::size_t k = 0;
  // In each lane: copyAt for the positions; "v > m ? v : m", the larger
  // of m and a v that is not a NaN, for the maxima.
  for (; k + kLanes <= n; k += kLanes) {
    const Mask fromExact = stepLanesAt(synced + k).lanes <= exactUpTo;
    const Lanes x = (fromExact ? lanesAt(exactX + k).lanes : lanesAt(copies.x + k).lanes) +
                    lanesAt(copies.vx + k).lanes * c;
    const Lanes y = (fromExact ? lanesAt(exactY + k).lanes : lanesAt(copies.y + k).lanes) +
                    lanesAt(copies.vy + k).lanes * c;
    const Lanes t = (fromExact ? lanesAt(exactT + k).lanes : lanesAt(copies.t + k).lanes) - c;
    lanesAt(copies.x + k).lanes = x;
    lanesAt(copies.y + k).lanes = y;
    lanesAt(copies.t + k).lanes = t;
    floatHalfLanesAt(copies.xf + k).lanes = __builtin_convertvector(x, FloatHalfLanes);
    floatHalfLanesAt(copies.yf + k).lanes = __builtin_convertvector(y, FloatHalfLanes);
    const Lanes xAbs = __builtin_bit_cast(Lanes, __builtin_bit_cast(Mask, x) & kMagnitudeBits);
    const Lanes yAbs = __builtin_bit_cast(Lanes, __builtin_bit_cast(Mask, y) & kMagnitudeBits);
    const Lanes tAbs = __builtin_bit_cast(Lanes, __builtin_bit_cast(Mask, t) & kMagnitudeBits);
    positions = xAbs > positions ? xAbs : positions;
    positions = yAbs > positions ? yAbs : positions;
    times = ((tAbs < far) & (tAbs > times)) ? tAbs : times;
  }
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    maxima.position = std::max(maxima.position, positions[lane]);
    maxima.eventTime = std::max(maxima.eventTime, times[lane]);
  }
  for (; k < n; ++k) one(k);
  return maxima;
}

// Lane by lane, then across the lanes; "v < m ? v : m" never takes a NaN.
__attribute__((target_clones("avx2", "default"))) double smallestOf(std::size_t n,
                                                                    const double* v) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  Lanes smallest = Lanes{} + kInfinity;
  std::size_t j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    const Lanes x = lanesAt(v + j).lanes;
    smallest = x < smallest ? x : smallest;
  }
  double result = kInfinity;
  for (std::size_t k = 0; k < kLanes; ++k) result = smallest[k] < result ? smallest[k] : result;
  for (; j < n; ++j) result = v[j] < result ? v[j] : result;
  return result;
}

// Hits are rare: two blocks of lanes per test.
__attribute__((target_clones("avx2", "default"))) void collectAtMost(
    std::size_t n, const double* v, double limit, std::int32_t first,
    std::vector<std::int32_t>& out) {
  const Lanes bound = Lanes{} + limit;
  std::size_t j = 0;
  for (; j + 2 * kLanes <= n; j += 2 * kLanes) {
    const Mask low = lanesAt(v + j).lanes <= bound, high = lanesAt(v + j + kLanes).lanes <= bound;
    if (!anyLane(low | high)) continue;
    appendHits(low, j, first, out);
    appendHits(high, j + kLanes, first, out);
  }
  for (; j < n; ++j)
    if (v[j] <= limit) out.push_back(first + static_cast<std::int32_t>(j));
}

namespace {

// The screen from copy j on (the copies before it screened already).
__attribute__((target_clones("avx2", "default"))) void screenPairsFrom(
    std::size_t j, std::size_t n, const Copies& copies, ScreenedParticle i,
    const PairMargins& margins, std::int32_t first, std::vector<std::int32_t>& out,
    const FloatCopies* floats, const FloatMargins* floatMargins) {
  if (floats != nullptr && floatMargins != nullptr) {
    const FloatLanes xi = FloatLanes{} + static_cast<float>(i.x),
                     yi = FloatLanes{} + static_cast<float>(i.y),
                     vxi = FloatLanes{} + static_cast<float>(i.vx),
                     vyi = FloatLanes{} + static_cast<float>(i.vy),
                     clock = FloatLanes{} + floats->clock;
    const FloatLanes mb = FloatLanes{} + floatMargins->b,
                     slope = FloatLanes{} + floatMargins->slope,
                     offset = FloatLanes{} + floatMargins->offset;
    for (; j + kFloatLanes <= n; j += kFloatLanes) {
      const FloatLanes vxj = floatLanesAt(floats->vx + j).lanes,
                       vyj = floatLanesAt(floats->vy + j).lanes;
      const FloatLanes dx = xi - (floatLanesAt(floats->x + j).lanes + vxj * clock);
      const FloatLanes dy = yi - (floatLanesAt(floats->y + j).lanes + vyj * clock);
      const FloatLanes dvx = vxi - vxj;
      const FloatLanes dvy = vyi - vyj;
      const FloatLanes B = dx * dvx + dy * dvy;
      const FloatLanes C = dx * dvy - dy * dvx;
      const FloatLanes V = dvx * dvx + dvy * dvy;
      const FloatMask hit = (B < mb) & (C * C <= slope * V + offset);
      if (!anyFloatLane(hit)) continue;
      for (std::size_t k = 0; k < kFloatLanes; ++k)
        if (hit[k] && passesDouble(i, copies, j + k, margins))
          out.push_back(first + static_cast<std::int32_t>(j + k));
    }
  } else {
    const Lanes xi = Lanes{} + i.x, yi = Lanes{} + i.y, vxi = Lanes{} + i.vx, vyi = Lanes{} + i.vy,
                clock = Lanes{} + copies.clock;
    const Lanes mb = Lanes{} + margins.b, md = Lanes{} + -margins.disc,
                s2 = Lanes{} + margins.sumSquared;
    for (; j + kLanes <= n; j += kLanes) {
      const Lanes vxj = lanesAt(copies.vx + j).lanes, vyj = lanesAt(copies.vy + j).lanes;
      const Lanes dx = xi - (lanesAt(copies.x + j).lanes + vxj * clock);
      const Lanes dy = yi - (lanesAt(copies.y + j).lanes + vyj * clock);
      const Lanes dvx = vxi - vxj;
      const Lanes dvy = vyi - vyj;
      const Lanes B = dx * dvx + dy * dvy;
      const Lanes C = dx * dvy - dy * dvx;
      const Lanes V = dvx * dvx + dvy * dvy;
      const Lanes disc = s2 * V - C * C;
      const Mask hit = (B < mb) & (disc > md);
      if (anyLane(hit)) appendHits(hit, j, first, out);
    }
  }
  for (; j < n; ++j)
    if (passesDouble(i, copies, j, margins)) out.push_back(first + static_cast<std::int32_t>(j));
}

}  // namespace

VectorWidth machineVectorWidth() {
  static const VectorWidth machine = __builtin_cpu_supports("avx512f") ? VectorWidth::avx512
                                     : __builtin_cpu_supports("avx2")  ? VectorWidth::avx2
                                                                       : VectorWidth::generic;
  return machine;
}

namespace {
// The kernels the width names, or the widest the machine has when it names
// more.
VectorWidth usable(VectorWidth width) {
  return std::min(width, machineVectorWidth());
}
}  // namespace

void screenPairs(VectorWidth width, std::size_t n, const Copies& copies, ScreenedParticle i,
                 const PairMargins& margins, std::int32_t first, std::vector<std::int32_t>& out,
                 const FloatCopies* floats, const FloatMargins* floatMargins) {
  std::size_t j = 0;
  if (floats != nullptr && floatMargins != nullptr) {
    switch (usable(width)) {
      case VectorWidth::avx512:
        j = screenFloatAvx512<1>(n, copies, {i}, margins, first, {&out}, *floats, *floatMargins);
        break;
      case VectorWidth::avx2:
        j = screenFloatAvx2<1>(n, copies, {i}, margins, first, {&out}, *floats, *floatMargins);
        break;
      case VectorWidth::generic:
        break;
    }
  }
  screenPairsFrom(j, n, copies, i, margins, first, out, floats, floatMargins);
}

void screenPairsTwo(VectorWidth width, std::size_t n, const Copies& copies, ScreenedParticle a,
                    ScreenedParticle b, const PairMargins& margins, std::int32_t first,
                    std::vector<std::int32_t>& outA, std::vector<std::int32_t>& outB,
                    const FloatCopies* floats, const FloatMargins* floatMargins) {
  std::size_t j = 0;
  if (floats != nullptr && floatMargins != nullptr) {
    switch (usable(width)) {
      case VectorWidth::avx512:
        j = screenFloatAvx512<2>(n, copies, {a, b}, margins, first, {&outA, &outB}, *floats,
                                 *floatMargins);
        break;
      case VectorWidth::avx2:
        j = screenFloatAvx2<2>(n, copies, {a, b}, margins, first, {&outA, &outB}, *floats,
                               *floatMargins);
        break;
      case VectorWidth::generic:
        break;
    }
  }
  screenPairsFrom(j, n, copies, a, margins, first, outA, floats, floatMargins);
  screenPairsFrom(j, n, copies, b, margins, first, outB, floats, floatMargins);
}

void pairTimeLowerBounds(VectorWidth width, const TimeBoundSlack& slack, const ScreenedParticle& i,
                         const Copies& copies, const std::int32_t* js, std::size_t n,
                         std::int32_t first, double* bounds) {
  // A vector of bounds waits for its whole chain of square roots and
  // divisions, and its masks cost more than the scalar branches; scalar
  // bounds overlap their chains. Most lists are short, and go faster one by
  // one.
  constexpr std::size_t kVectorFrom = 8;
  switch (n < kVectorFrom ? VectorWidth::generic : usable(width)) {
    case VectorWidth::avx512:
      pairTimeLowerBoundsAvx512(slack, i, copies, js, n, first, bounds);
      return;
    case VectorWidth::avx2:
      pairTimeLowerBoundsAvx2(slack, i, copies, js, n, first, bounds);
      return;
    case VectorWidth::generic:
      break;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const auto j = static_cast<std::size_t>(js[k] - first);
    bounds[k] = pairTimeLowerBound(
        slack, i,
        {copyAt(copies.x[j], copies.vx[j], copies.clock),
         copyAt(copies.y[j], copies.vy[j], copies.clock), copies.vx[j], copies.vy[j]});
  }
}

}  // namespace gasrun::screen
