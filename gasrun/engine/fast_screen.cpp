#include "gasrun/engine/fast_screen.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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
constexpr std::int64_t kMagnitudeBits = 0x7fffffffffffffff;  // all but the sign

// Folded within the register (two shuffles), not lane by lane through memory.
bool anyLane(const Mask& m) {
  const Mask half = m | __builtin_shufflevector(m, m, 2, 3, 0, 1);
  const Mask all = half | __builtin_shufflevector(half, half, 1, 0, 3, 2);
  return all[0] != 0;
}

const Lanes& lanesAt(const double* p) {
  return *reinterpret_cast<const Lanes*>(p);
}
const FloatLanes& floatLanesAt(const float* p) {
  return *reinterpret_cast<const FloatLanes*>(p);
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
    const Mask fromExact = *reinterpret_cast<const StepLanes*>(synced + k) <= exactUpTo;
    const Lanes x =
        (fromExact ? lanesAt(exactX + k) : lanesAt(copies.x + k)) + lanesAt(copies.vx + k) * c;
    const Lanes y =
        (fromExact ? lanesAt(exactY + k) : lanesAt(copies.y + k)) + lanesAt(copies.vy + k) * c;
    const Lanes t = (fromExact ? lanesAt(exactT + k) : lanesAt(copies.t + k)) - c;
    *reinterpret_cast<Lanes*>(copies.x + k) = x;
    *reinterpret_cast<Lanes*>(copies.y + k) = y;
    *reinterpret_cast<Lanes*>(copies.t + k) = t;
    *reinterpret_cast<FloatHalfLanes*>(copies.xf + k) = __builtin_convertvector(x, FloatHalfLanes);
    *reinterpret_cast<FloatHalfLanes*>(copies.yf + k) = __builtin_convertvector(y, FloatHalfLanes);
    const Lanes xAbs = __builtin_bit_cast(Lanes, __builtin_bit_cast(Mask, x) & kMagnitudeBits);
    const Lanes yAbs = __builtin_bit_cast(Lanes, __builtin_bit_cast(Mask, y) & kMagnitudeBits);
    const Lanes tAbs = __builtin_bit_cast(Lanes, __builtin_bit_cast(Mask, t) & kMagnitudeBits);
    positions = xAbs > positions ? xAbs : positions;
    positions = yAbs > positions ? yAbs : positions;
    times = (tAbs < far) & (tAbs > times) ? tAbs : times;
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
    const Lanes x = lanesAt(v + j);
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
    const Mask low = lanesAt(v + j) <= bound, high = lanesAt(v + j + kLanes) <= bound;
    if (!anyLane(low | high)) continue;
    appendHits(low, j, first, out);
    appendHits(high, j + kLanes, first, out);
  }
  for (; j < n; ++j)
    if (v[j] <= limit) out.push_back(first + static_cast<std::int32_t>(j));
}

// The error argument of the pair screen.
//
// For the pair (j, i) the exact computation takes, in extended precision
// from the exact current values, B = dx dvx + dy dvy, D, V and S, and yields
// "no event" when B >= 0 or disc = B^2 - (D - S^2) V <= 0. In real
// arithmetic on the same inputs, disc* = S^2 V* - C*^2 with the cross
// product C* = dx dvy - dy dvx (Lagrange's identity D V = B^2 + C^2). The
// screen computes B and S^2 V - C^2 in double from the double copies and
// certifies "no event" when B_d >= MB or disc_d <= -Md, with margins that
// bound the double error plus the extended error.
//
// Inputs: every position component is within X of 0 and every velocity
// component within W. The double positions (the copies now) differ from the
// exact ones by at most ex = positionDrift (the argument is with the copies
// in fast_engine.cpp); velocities by u W. So each double difference
// dx_d, dy_d is within hx = 2 ex + 3u X of the exact difference, each
// dvx_d, dvy_d within hv = 5u W. With a = 4X >= |dx| + |dy| and
// w = 4W >= |dvx| + |dvy| (so |B|, |C| <= a w, D <= a^2, V <= w^2):
//   |B_d - B*| <= hx w + a hv + 3u a w (+ second order),
//   |B_e - B*| <= 4 ue a w, ue = 2^-64 the extended unit roundoff,
// so MB = 2 (hx w + a hv) + 8u a w bounds both, and B_d >= MB gives B_e >= 0.
//   |C_d - C*| <= hx w + a hv + 3u a w =: c,
//   |disc_d - disc*| <= 2 a w c + c^2 + S^2 (2 w hv + 2 hv^2) + 7u (a^2 + S^2) w^2,
//   |disc_e - disc*| <= 20 ue (a^2 + S^2) w^2,
// so Md = 8 a w (hx w + a hv) + 32u (a^2 + S^2) w^2 bounds both with a factor
// two to spare, and disc_d <= -Md gives disc_e <= 0.
//
// A verdict relied on later, while both particles keep their velocities,
// must also survive the exact positions leaving their straight lines by up
// to dev (rounding of the step-by-step advance), with a = 4 X taken for the
// span the positions reach meanwhile: B and C change by at most 2 dev w,
// disc by at most 4 a w^2 dev, which the terms 4 w dev and 8 a w^2 dev cover.
std::optional<PairMargins> pairMargins(const ScreenBounds& bounds) {
  const double X = bounds.position, W = bounds.speed;
  if (!(W >= kScreenSpeedMin && W <= kScreenSpeedMax && bounds.span <= kScreenPositionMax))
    return std::nullopt;
  const double ex = positionDrift(X, W, bounds.steps, bounds.windowTime);
  const double hx = 2 * ex + 3 * kU * X;
  const double hv = 5 * kU * W;
  const double a = 4 * std::max(X, bounds.span), w = 4 * W;
  const double sMax = 2 * bounds.radiusMax * (1 + 4 * kU);
  const double dev = bounds.deviation;
  PairMargins margins;
  margins.sumSquared = sMax * sMax;
  margins.b = 2 * (hx * w + a * hv) + 8 * kU * a * w + 4 * w * dev;
  margins.disc =
      8 * a * w * (hx * w + a * hv) + 32 * kU * (a * a + sMax * sMax) * w * w + 8 * a * w * w * dev;
  return margins;
}

// The float pre-screen.
//
// With uf = 2^-24: X bounds the copies' positions, W their velocity
// components, T the clock (a = 4 X, w = 4 W as above); an epoch value is
// within X + W T. The float copy of a position now, fl(e_f + fl(v_f c_f))
// from the float roundings of the epoch value, the velocity and the clock,
// is within uf (X + W T) + 3 uf W T + uf X (+ 2u (X + W T) for the double
// copy's own roundings) <= 2 uf X + 5 uf W T of the double copy. A float
// difference is then within ex = 6 uf X + 10 uf W T (positions) or ev =
// 4 uf W (velocities) of the real difference of the double copies, a double
// difference within u of it. So the float B and C are within
//   E = ex w + a ev + 2 ex ev + 4 uf a w + 5 u a w
// of the double ones, and the norms of the velocity differences within
//   Edv = sqrt(2) (ev + u w) (+ 1e-22 for a float square that underflows).
// The double screen lets a pair through when B_d < MB and
// fl(s2 V_d) - fl(C_d^2) > -Md, hence C_d^2 < (s2 V_d + Md)(1 + 4u) and
//   |C_d| < (sqrt(s2) |dv_d| (1 + 2u) + sqrt(Md)) (1 + 2u).
// With |dv_d| <= sqrt(V_f) (1 + 2 uf) + Edv the float C satisfies
//   |C_f| < alpha sqrt(V_f) + K,  alpha = sqrt(s2) (1 + 2u)^2 (1 + 2 uf),
//   K = (sqrt(s2) (1 + 2u) Edv + sqrt(Md)) (1 + 2u) + E,
// and, squared, C_f^2 < 2 alpha^2 V_f + 2 K^2. The float test compares the
// rounded C_f^2 with the rounded slope V_f + offset, slope and offset that
// bound 2 alpha^2 and 2 K^2 by a relative 8 uf and an absolute 1e-37 for
// the roundings (underflow included). Every term is kept far inside the
// normal float range by the bounds checked below. B_f < MB + E (rounded
// up) likewise lets through every B_d < MB.
std::optional<FloatMargins> floatMargins(const ScreenBounds& bounds, const PairMargins& margins) {
  constexpr double uf = 0x1p-24;
  const double X = bounds.position, W = bounds.speed, T = bounds.windowTime;
  const double a = 4 * X, w = 4 * W;
  if (!(X <= 1e3 && W * T <= 1e3 && w >= 1e-3 && a * w <= 1e15 && margins.b <= 1e15 &&
        margins.disc <= 1e28))
    return std::nullopt;
  const double ex = 6 * uf * X + 10 * uf * W * T, ev = 4 * uf * W;
  const double E = (ex * w + a * ev + 2 * ex * ev + 4 * uf * a * w + 5 * kU * a * w) * (1 + 1e-6);
  const double edv = std::sqrt(2.0) * (ev + kU * w) * (1 + 1e-6) + 1e-22;
  const double rootS2 = std::sqrt(margins.sumSquared) * (1 + 2 * kU);
  const double alpha = rootS2 * (1 + 2 * kU) * (1 + 2 * kU) * (1 + 2 * uf);
  const double K =
      (rootS2 * (1 + 2 * kU) * edv + std::sqrt(margins.disc) * (1 + 2 * kU)) * (1 + 2 * kU) + E;
  // Rounded to float upwards: a relative 4 uf more than round-to-nearest loses.
  const auto up = [](double v) { return static_cast<float>(v * (1 + 4 * uf)); };
  return FloatMargins{up(margins.b + E), up(2 * alpha * alpha * (1 + 8 * uf)),
                      up((2 * K * K + 1e-37) * (1 + 8 * uf))};
}

namespace {

// The double screen of j's pair with i, from j's copies at the epoch: the
// same operations as a lane of the vector code.
__attribute__((always_inline)) inline bool passesDouble(const ScreenedParticle& i,
                                                        const Copies& copies, std::size_t j,
                                                        const PairMargins& margins) {
  const double dx = i.x - copyAt(copies.x[j], copies.vx[j], copies.clock);
  const double dy = i.y - copyAt(copies.y[j], copies.vy[j], copies.clock);
  const double dvx = i.vx - copies.vx[j], dvy = i.vy - copies.vy[j];
  const double B = dx * dvx + dy * dvy;
  const double C = dx * dvy - dy * dvx;
  const double V = dvx * dvx + dvy * dvy;
  return B < margins.b && margins.sumSquared * V - C * C > -margins.disc;
}

// One particle's copies in float, in every lane.
struct FloatParticle16 {
  __m512 x, y, vx, vy;
};

__attribute__((target("avx512f"))) inline FloatParticle16 floatParticle16(
    const ScreenedParticle& p) {
  return {_mm512_set1_ps(static_cast<float>(p.x)), _mm512_set1_ps(static_cast<float>(p.y)),
          _mm512_set1_ps(static_cast<float>(p.vx)), _mm512_set1_ps(static_cast<float>(p.vy))};
}

// The lanes of a block of copies (extrapolated) that pass the float test
// against p: the operations and comparisons of the generic float lanes.
__attribute__((target("avx512f"))) inline unsigned floatHits16(const FloatParticle16& p, __m512 xj,
                                                               __m512 yj, __m512 vxj, __m512 vyj,
                                                               __m512 mb, __m512 slope,
                                                               __m512 offset) {
  const __m512 dx = _mm512_sub_ps(p.x, xj), dy = _mm512_sub_ps(p.y, yj);
  const __m512 dvx = _mm512_sub_ps(p.vx, vxj), dvy = _mm512_sub_ps(p.vy, vyj);
  const __m512 B = _mm512_add_ps(_mm512_mul_ps(dx, dvx), _mm512_mul_ps(dy, dvy));
  const __m512 C = _mm512_sub_ps(_mm512_mul_ps(dx, dvy), _mm512_mul_ps(dy, dvx));
  const __m512 V = _mm512_add_ps(_mm512_mul_ps(dvx, dvx), _mm512_mul_ps(dvy, dvy));
  return _mm512_cmp_ps_mask(B, mb, _CMP_LT_OQ) &
         _mm512_cmp_ps_mask(_mm512_mul_ps(C, C), _mm512_add_ps(_mm512_mul_ps(slope, V), offset),
                            _CMP_LE_OQ);
}

void keepPassing(const ScreenedParticle& p, const Copies& copies, const PairMargins& margins,
                 unsigned hit, std::size_t j, std::int32_t first, std::vector<std::int32_t>& out) {
  for (; hit != 0; hit &= hit - 1) {
    const std::size_t k = j + static_cast<std::size_t>(std::countr_zero(hit));
    if (passesDouble(p, copies, k, margins)) out.push_back(first + static_cast<std::int32_t>(k));
  }
}

// The float pre-screen with AVX-512: sixteen pairs per instruction, the
// lanes that pass gathered in a mask register, for one particle or for two
// against the same copies (each block loaded and extrapolated once for
// both). The same operations and comparisons as the lanes of screenPairs;
// returns where it stopped.
template <std::size_t kParticles>
__attribute__((target("avx512f"))) std::size_t screenFloat16(
    std::size_t n, const Copies& copies, const std::array<ScreenedParticle, kParticles>& particles,
    const PairMargins& margins, std::int32_t first,
    const std::array<std::vector<std::int32_t>*, kParticles>& out, const FloatCopies& floats,
    const FloatMargins& floatMargins) {
  FloatParticle16 own[kParticles];
  for (std::size_t k = 0; k < kParticles; ++k) own[k] = floatParticle16(particles[k]);
  const __m512 clock = _mm512_set1_ps(floats.clock);
  const __m512 mb = _mm512_set1_ps(floatMargins.b), slope = _mm512_set1_ps(floatMargins.slope),
               offset = _mm512_set1_ps(floatMargins.offset);
  // The lanes that pass are gathered for a run of blocks first and checked
  // afterwards: the loop then has no branch to mispredict, and keeps its
  // registers (a call to the double screen spills them). Each list still
  // ascends.
  constexpr std::size_t kRun = 64;
  std::uint16_t hits[kRun][kParticles];
  std::size_t j = 0;
  while (j + 16 <= n) {
    const std::size_t start = j;
    std::size_t blocks = 0;
    for (; blocks < kRun && j + 16 <= n; ++blocks, j += 16) {
      const __m512 vxj = _mm512_loadu_ps(floats.vx + j), vyj = _mm512_loadu_ps(floats.vy + j);
      const __m512 xj = _mm512_add_ps(_mm512_loadu_ps(floats.x + j), _mm512_mul_ps(vxj, clock));
      const __m512 yj = _mm512_add_ps(_mm512_loadu_ps(floats.y + j), _mm512_mul_ps(vyj, clock));
      for (std::size_t k = 0; k < kParticles; ++k)
        hits[blocks][k] =
            static_cast<std::uint16_t>(floatHits16(own[k], xj, yj, vxj, vyj, mb, slope, offset));
    }
    for (std::size_t b = 0; b < blocks; ++b)
      for (std::size_t k = 0; k < kParticles; ++k)
        if (hits[b][k] != 0)
          keepPassing(particles[k], copies, margins, hits[b][k], start + 16 * b, first, *out[k]);
  }
  return j;
}

// The same pre-screen with AVX2, eight pairs per instruction, for machines
// without AVX-512. The lanes that pass are gathered in a byte per block,
// each particle's bytes in a row of their own, so that eight blocks read as
// one word whose bits are the copies in order: the check afterwards visits
// only the bits set, not every block.
template <std::size_t kParticles>
__attribute__((target("avx2"))) std::size_t screenFloat8(
    std::size_t n, const Copies& copies, const std::array<ScreenedParticle, kParticles>& particles,
    const PairMargins& margins, std::int32_t first,
    const std::array<std::vector<std::int32_t>*, kParticles>& out, const FloatCopies& floats,
    const FloatMargins& floatMargins) {
  struct FloatParticle8 {
    __m256 x, y, vx, vy;
  } own[kParticles];
  for (std::size_t k = 0; k < kParticles; ++k)
    own[k] = {_mm256_set1_ps(static_cast<float>(particles[k].x)),
              _mm256_set1_ps(static_cast<float>(particles[k].y)),
              _mm256_set1_ps(static_cast<float>(particles[k].vx)),
              _mm256_set1_ps(static_cast<float>(particles[k].vy))};
  const __m256 clock = _mm256_set1_ps(floats.clock);
  const __m256 mb = _mm256_set1_ps(floatMargins.b), slope = _mm256_set1_ps(floatMargins.slope),
               offset = _mm256_set1_ps(floatMargins.offset);
  constexpr std::size_t kRun = 128;
  alignas(8) std::uint8_t hits[kParticles][kRun];
  std::size_t j = 0;
  while (j + 8 <= n) {
    const std::size_t start = j;
    std::size_t blocks = 0;
    for (; blocks < kRun && j + 8 <= n; ++blocks, j += 8) {
      const __m256 vxj = _mm256_loadu_ps(floats.vx + j), vyj = _mm256_loadu_ps(floats.vy + j);
      const __m256 xj = _mm256_add_ps(_mm256_loadu_ps(floats.x + j), _mm256_mul_ps(vxj, clock));
      const __m256 yj = _mm256_add_ps(_mm256_loadu_ps(floats.y + j), _mm256_mul_ps(vyj, clock));
      // Both particles in one iteration: their chains of operations overlap.
#pragma GCC unroll 2
      for (std::size_t k = 0; k < kParticles; ++k) {
        const FloatParticle8& p = own[k];
        const __m256 dx = _mm256_sub_ps(p.x, xj), dy = _mm256_sub_ps(p.y, yj);
        const __m256 dvx = _mm256_sub_ps(p.vx, vxj), dvy = _mm256_sub_ps(p.vy, vyj);
        const __m256 B = _mm256_add_ps(_mm256_mul_ps(dx, dvx), _mm256_mul_ps(dy, dvy));
        const __m256 C = _mm256_sub_ps(_mm256_mul_ps(dx, dvy), _mm256_mul_ps(dy, dvx));
        const __m256 V = _mm256_add_ps(_mm256_mul_ps(dvx, dvx), _mm256_mul_ps(dvy, dvy));
        const __m256 hit = _mm256_and_ps(
            _mm256_cmp_ps(B, mb, _CMP_LT_OQ),
            _mm256_cmp_ps(_mm256_mul_ps(C, C), _mm256_add_ps(_mm256_mul_ps(slope, V), offset),
                          _CMP_LE_OQ));
        hits[k][blocks] = static_cast<std::uint8_t>(_mm256_movemask_ps(hit));
      }
    }
    for (std::size_t b = blocks; b % 8 != 0; ++b)
      for (std::size_t k = 0; k < kParticles; ++k) hits[k][b] = 0;
    for (std::size_t k = 0; k < kParticles; ++k) {
      for (std::size_t w = 0; 8 * w < blocks; ++w) {
        std::uint64_t bits;
        std::memcpy(&bits, &hits[k][8 * w], sizeof bits);
        for (; bits != 0; bits &= bits - 1) {
          const std::size_t m = start + 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
          if (passesDouble(particles[k], copies, m, margins))
            out[k]->push_back(first + static_cast<std::int32_t>(m));
        }
      }
    }
  }
  return j;
}

std::atomic<VectorWidth> widthLimit{VectorWidth::avx512};

VectorWidth width() {
  return std::min(machineVectorWidth(), widthLimit.load(std::memory_order_relaxed));
}
bool hasAvx512() {
  return width() == VectorWidth::avx512;
}
bool hasAvx2() {
  return width() >= VectorWidth::avx2;
}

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
      const FloatLanes vxj = floatLanesAt(floats->vx + j), vyj = floatLanesAt(floats->vy + j);
      const FloatLanes dx = xi - (floatLanesAt(floats->x + j) + vxj * clock);
      const FloatLanes dy = yi - (floatLanesAt(floats->y + j) + vyj * clock);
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
      const Lanes vxj = lanesAt(copies.vx + j), vyj = lanesAt(copies.vy + j);
      const Lanes dx = xi - (lanesAt(copies.x + j) + vxj * clock);
      const Lanes dy = yi - (lanesAt(copies.y + j) + vyj * clock);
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

void limitVectorWidth(VectorWidth widest) {
  widthLimit.store(widest, std::memory_order_relaxed);
}

void screenPairs(std::size_t n, const Copies& copies, ScreenedParticle i,
                 const PairMargins& margins, std::int32_t first, std::vector<std::int32_t>& out,
                 const FloatCopies* floats, const FloatMargins* floatMargins) {
  std::size_t j = 0;
  if (floats != nullptr && floatMargins != nullptr) {
    if (hasAvx512())
      j = screenFloat16<1>(n, copies, {i}, margins, first, {&out}, *floats, *floatMargins);
    else if (hasAvx2())
      j = screenFloat8<1>(n, copies, {i}, margins, first, {&out}, *floats, *floatMargins);
  }
  screenPairsFrom(j, n, copies, i, margins, first, out, floats, floatMargins);
}

void screenPairsTwo(std::size_t n, const Copies& copies, ScreenedParticle a, ScreenedParticle b,
                    const PairMargins& margins, std::int32_t first, std::vector<std::int32_t>& outA,
                    std::vector<std::int32_t>& outB, const FloatCopies* floats,
                    const FloatMargins* floatMargins) {
  std::size_t j = 0;
  if (floats != nullptr && floatMargins != nullptr) {
    if (hasAvx512())
      j = screenFloat16<2>(n, copies, {a, b}, margins, first, {&outA, &outB}, *floats,
                           *floatMargins);
    else if (hasAvx2())
      j = screenFloat8<2>(n, copies, {a, b}, margins, first, {&outA, &outB}, *floats,
                          *floatMargins);
  }
  screenPairsFrom(j, n, copies, a, margins, first, outA, floats, floatMargins);
  screenPairsFrom(j, n, copies, b, margins, first, outB, floats, floatMargins);
}

// The lower bound of a pair time.
//
// Let d and dv be the differences the exact computation starts from, P =
// |d| |dv| (so |B|, |C| <= P and P^2 = D V). In real arithmetic the disks
// touch no earlier than (|d| - S) / |dv|, since their distance shrinks at
// most at the rate |dv|. The extended computation of B, D, V, S^2 and disc
// errs by at most 3 ue P in B and 17 ue (D + S^2) V in disc, so its square
// root errs by at most 1.5 ue P + sqrt(17 ue (D + S^2)) |dv|, about
// 1e-9 sqrt(D + S^2) |dv|, and its time by that over V plus a relative
// 4.2 ue. A disc that is negative in real arithmetic and positive in
// extended leaves the closest approach within the same 1e-9 sqrt(D + S^2)
// of S, and the time computed is then about the time of closest approach,
// which is no earlier than (|d| - closest distance) / |dv| while B <= 0.
// With sqrt(D + S^2) <= |d| + S, every exact time is at least
//   (|d| (1 - 2e-9 - 5 ue) - S (1 + 2e-9)) / |dv| (1 - 4.2 ue).
// From the copies, |d| >= dist_d (1 - 2u) - 1.5 (hx + ue a) and |dv| <=
// speed_d (1 + 2u) + 1.5 (hv + ue w). The bound below takes kRootSlack for
// 2e-9 and kEvaluationSlack for the roundings of its own evaluation (some
// 20 u), both far above what they cover.
namespace {
constexpr double kRootSlack = 5e-9;
constexpr double kEvaluationSlack = 1e-14;
}  // namespace

std::optional<TimeBoundSlack> timeBoundSlack(const ScreenBounds& bounds) {
  const double X = bounds.position, W = bounds.speed;
  if (!(W >= kScreenSpeedMin && W <= kScreenSpeedMax && bounds.span <= kScreenPositionMax))
    return std::nullopt;
  ScreenBounds present = bounds;
  present.deviation = 0;
  const std::optional<PairMargins> pair = pairMargins(present);
  if (!pair) return std::nullopt;
  const double ex = positionDrift(X, W, bounds.steps, bounds.windowTime);
  const double hx = 2 * ex + 3 * kU * X;
  const double hv = 5 * kU * W;
  const double a = 4 * X, w = 4 * W;
  const double sMax = 2 * bounds.radiusMax * (1 + 4 * kU);
  return TimeBoundSlack{(1.5 * (hx + kUe * a) + sMax) * (1 + kRootSlack), 1.5 * (hv + kUe * w),
                        *pair, 2 * w * hv + 2 * hv * hv + 4 * kU * w * w};
}

// The second bound follows the exact formula t = (-B - sqrt(disc)) / V with
// every quantity moved to its unfavourable end. The screen's margins bound
// the distance between the copies' B and disc (disc with the largest sum of
// radii, which only enlarges it) and the exact ones; V, from the velocity
// copies (each within hv = 5 u W of the exact difference), is within
//   2 w hv + 2 hv^2 + 3 u w^2 of the real V and the exact one within
//   5 ue w^2 of it, which slack.v covers.
// So -B_e >= -B_d - MB, sqrt(disc_e) <= sqrt(disc_d + Md), V_e <= V_d + MV.
// The exact evaluation rounds the root, the difference and the quotient,
// each by a relative ue: when N = (-B_d - MB) - sqrt(disc_d + Md) (1 + ue) is
// positive, the exact time is at least N (1 - ue)^2 / (V_d + MV). Evaluated
// in double, N is off by at most 5 u (|B_d| + MB + sqrt(disc_d + Md)), taken
// off first; the factor 1 - 8 u covers the rest.
double pairTimeLowerBound(const TimeBoundSlack& slack, const ScreenedParticle& i,
                          const ScreenedParticle& j) {
  const double dx = i.x - j.x, dy = i.y - j.y;
  const double dvx = i.vx - j.vx, dvy = i.vy - j.vy;
  const double D = dx * dx + dy * dy;
  const double V = dvx * dvx + dvy * dvy;
  const double distance = std::sqrt(D);
  const double speed = std::sqrt(V);
  const double gap = distance * (1 - kRootSlack) - slack.distance;
  // Disks in contact or overlapping may have any time, a negative one too.
  if (!(gap > 0)) return -std::numeric_limits<double>::infinity();
  const double closing = gap / (speed * (1 + 2 * kU) + slack.speed) * (1 - kEvaluationSlack);

  const double B = dx * dvx + dy * dvy;
  const double C = dx * dvy - dy * dvx;
  // A pair the screen rules out now (receding, or passing clear) gets noEvent.
  const double screened = slack.pair.sumSquared * V - C * C;
  if (!(B < slack.pair.b && screened > -slack.pair.disc)) return kFar;
  const double disc = screened + slack.pair.disc;
  const double root = std::sqrt(std::max(disc, 0.0));
  const double numerator =
      (-B - slack.pair.b) - root - 5 * kU * (std::fabs(B) + slack.pair.b + root);
  double formula = -std::numeric_limits<double>::infinity();
  if (numerator > 0) formula = numerator / (V + slack.v) * (1 - 8 * kU);
  // Both stay far below noEvent, which no skipped pair may undercut.
  return std::min(std::max(closing, formula), kFar);
}

namespace {

// pairTimeLowerBound in the lanes of an AVX-512 register, eight pairs at a
// time: every operation of the scalar code, in its order and with its
// roundings, in the lanes where the scalar code performs it. The other
// lanes are masked off, so that they raise no flag the scalar code would
// not (a masked lane reports no floating-point exception).
__attribute__((target("avx512f"))) void lowerBounds8(const TimeBoundSlack& slack,
                                                     const ScreenedParticle& i,
                                                     const Copies& copies, const std::int32_t* js,
                                                     std::size_t n, std::int32_t first,
                                                     double* bounds) {
  const __m512d clock = _mm512_set1_pd(copies.clock);
  const __m512d ix = _mm512_set1_pd(i.x), iy = _mm512_set1_pd(i.y), ivx = _mm512_set1_pd(i.vx),
                ivy = _mm512_set1_pd(i.vy);
  const __m512d zero = _mm512_setzero_pd();
  const __m512d minusInfinity = _mm512_set1_pd(-std::numeric_limits<double>::infinity());
  const __m512d far = _mm512_set1_pd(kFar);
  const __m512i magnitude = _mm512_set1_epi64(kMagnitudeBits);
  const __m512i sign = _mm512_set1_epi64(std::numeric_limits<std::int64_t>::min());
  for (std::size_t k = 0; k < n; k += 8) {
    const std::size_t count = std::min<std::size_t>(8, n - k);
    const auto live = static_cast<__mmask8>((1u << count) - 1);
    // Gathered by scalar loads, which are faster here than a gather.
    alignas(64) double ex[8] = {}, ey[8] = {}, evx[8] = {}, evy[8] = {};
    for (std::size_t m = 0; m < count; ++m) {
      const auto j = static_cast<std::size_t>(js[k + m] - first);
      ex[m] = copies.x[j];
      ey[m] = copies.y[j];
      evx[m] = copies.vx[j];
      evy[m] = copies.vy[j];
    }
    const __m512d vx = _mm512_load_pd(evx), vy = _mm512_load_pd(evy);
    // The copies now: copyAt, epoch value + velocity * clock.
    const __m512d x =
        _mm512_maskz_add_pd(live, _mm512_load_pd(ex), _mm512_maskz_mul_pd(live, vx, clock));
    const __m512d y =
        _mm512_maskz_add_pd(live, _mm512_load_pd(ey), _mm512_maskz_mul_pd(live, vy, clock));
    const __m512d dx = _mm512_maskz_sub_pd(live, ix, x), dy = _mm512_maskz_sub_pd(live, iy, y);
    const __m512d dvx = _mm512_maskz_sub_pd(live, ivx, vx),
                  dvy = _mm512_maskz_sub_pd(live, ivy, vy);
    const __m512d D = _mm512_maskz_add_pd(live, _mm512_maskz_mul_pd(live, dx, dx),
                                          _mm512_maskz_mul_pd(live, dy, dy));
    const __m512d V = _mm512_maskz_add_pd(live, _mm512_maskz_mul_pd(live, dvx, dvx),
                                          _mm512_maskz_mul_pd(live, dvy, dvy));
    const __m512d distance = _mm512_maskz_sqrt_pd(live, D);
    const __m512d speed = _mm512_maskz_sqrt_pd(live, V);
    const __m512d gap = _mm512_maskz_sub_pd(
        live, _mm512_maskz_mul_pd(live, distance, _mm512_set1_pd(1 - kRootSlack)),
        _mm512_set1_pd(slack.distance));
    // Pairs apart (gap > 0, ordered): the rest is theirs.
    const __mmask8 apart = _mm512_mask_cmp_pd_mask(live, gap, zero, _CMP_GT_OS);
    const __m512d closing = _mm512_maskz_mul_pd(
        apart,
        _mm512_maskz_div_pd(
            apart, gap,
            _mm512_maskz_add_pd(apart,
                                _mm512_maskz_mul_pd(apart, speed, _mm512_set1_pd(1 + 2 * kU)),
                                _mm512_set1_pd(slack.speed))),
        _mm512_set1_pd(1 - kEvaluationSlack));
    const __m512d B = _mm512_maskz_add_pd(apart, _mm512_maskz_mul_pd(apart, dx, dvx),
                                          _mm512_maskz_mul_pd(apart, dy, dvy));
    const __m512d C = _mm512_maskz_sub_pd(apart, _mm512_maskz_mul_pd(apart, dx, dvy),
                                          _mm512_maskz_mul_pd(apart, dy, dvx));
    const __m512d screened = _mm512_maskz_sub_pd(
        apart, _mm512_maskz_mul_pd(apart, _mm512_set1_pd(slack.pair.sumSquared), V),
        _mm512_maskz_mul_pd(apart, C, C));
    // Pairs the screen keeps: B < b and then (only where that holds, as the
    // scalar && does) screened > -disc.
    const __mmask8 approaching =
        _mm512_mask_cmp_pd_mask(apart, B, _mm512_set1_pd(slack.pair.b), _CMP_LT_OS);
    const __mmask8 kept = _mm512_mask_cmp_pd_mask(approaching, screened,
                                                  _mm512_set1_pd(-slack.pair.disc), _CMP_GT_OS);
    const __m512d disc = _mm512_maskz_add_pd(kept, screened, _mm512_set1_pd(slack.pair.disc));
    // std::max(disc, 0.0): 0 where disc < 0, else disc (a NaN stays).
    const __m512d clamped =
        _mm512_mask_blend_pd(_mm512_mask_cmp_pd_mask(kept, disc, zero, _CMP_LT_OS), disc, zero);
    const __m512d root = _mm512_maskz_sqrt_pd(kept, clamped);
    const __m512d minusB = _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(B), sign));
    const __m512d absB = _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(B), magnitude));
    const __m512d b = _mm512_set1_pd(slack.pair.b);
    const __m512d numerator = _mm512_maskz_sub_pd(
        kept, _mm512_maskz_sub_pd(kept, _mm512_maskz_sub_pd(kept, minusB, b), root),
        _mm512_maskz_mul_pd(kept, _mm512_set1_pd(5 * kU),
                            _mm512_maskz_add_pd(kept, _mm512_maskz_add_pd(kept, absB, b), root)));
    const __mmask8 ahead = _mm512_mask_cmp_pd_mask(kept, numerator, zero, _CMP_GT_OS);
    const __m512d formula = _mm512_mask_mul_pd(
        minusInfinity, ahead,
        _mm512_maskz_div_pd(ahead, numerator,
                            _mm512_maskz_add_pd(ahead, V, _mm512_set1_pd(slack.v))),
        _mm512_set1_pd(1 - 8 * kU));
    // std::min(std::max(closing, formula), kFar).
    const __m512d larger = _mm512_mask_blend_pd(
        _mm512_mask_cmp_pd_mask(kept, closing, formula, _CMP_LT_OS), closing, formula);
    const __m512d bound =
        _mm512_mask_blend_pd(_mm512_mask_cmp_pd_mask(kept, far, larger, _CMP_LT_OS), larger, far);
    // Apart and kept: the bound; apart and ruled out: kFar; in contact: -inf.
    const __m512d result =
        _mm512_mask_blend_pd(kept, _mm512_mask_blend_pd(apart, minusInfinity, far), bound);
    _mm512_mask_storeu_pd(bounds + k, live, result);
  }
}

}  // namespace

void pairTimeLowerBounds(const TimeBoundSlack& slack, const ScreenedParticle& i,
                         const Copies& copies, const std::int32_t* js, std::size_t n,
                         std::int32_t first, double* bounds) {
  if (hasAvx512()) {
    lowerBounds8(slack, i, copies, js, n, first, bounds);
    return;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const auto j = static_cast<std::size_t>(js[k] - first);
    bounds[k] = pairTimeLowerBound(
        slack, i,
        {copyAt(copies.x[j], copies.vx[j], copies.clock),
         copyAt(copies.y[j], copies.vy[j], copies.clock), copies.vx[j], copies.vy[j]});
  }
}

// The argument of the position copies (fast_engine.cpp) with W = 1: a few
// roundings of values within E + T, the clock's error (n + 1) u T and the
// exact subtractions' ue n E.
double eventTimeDrift(double eventTimeMax, double steps, double windowTime) {
  return 4 * kU * (eventTimeMax * (steps + 2) + windowTime * (steps + 3));
}

}  // namespace gasrun::screen
