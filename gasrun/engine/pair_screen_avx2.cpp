// The pair screen's kernels for machines with AVX2.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "gasrun/engine/pair_screen_kernels.h"

namespace gasrun::screen {

namespace {

// The copies whose bits are set in hits[0..blocks) (a byte per block of
// eight from copy start on, blocks rounded up to a word of eight bytes
// zeroed beyond them) that also pass the double screen, in order.
void keepPassing(const ScreenedParticle& p, const Copies& copies, const PairMargins& margins,
                 const std::uint8_t* hits, std::size_t blocks, std::size_t start,
                 std::int32_t first, std::vector<std::int32_t>& out) {
  for (std::size_t w = 0; 8 * w < blocks; ++w) {
    std::uint64_t bits;
    std::memcpy(&bits, hits + 8 * w, sizeof bits);
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t m = start + 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
      if (passesDouble(p, copies, m, margins)) out.push_back(first + static_cast<std::int32_t>(m));
    }
  }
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
    for (std::size_t k = 0; k < kParticles; ++k)
      keepPassing(particles[k], copies, margins, hits[k], blocks, start, first, *out[k]);
  }
  return j;
}

// pairTimeLowerBound in the lanes of an AVX2 register, four pairs at a
// time: every operation of the scalar code, in its order and with its
// roundings, in the lanes where the scalar code performs it. AVX2 has no
// masked arithmetic: in the other lanes every operand is zero (a divisor
// one), so that the operation is exact there and raises no flag the scalar
// code would not.
struct Lanes4 {
  __m256d m;  // the lanes where an operation counts: all ones, else zero
  // v where the lanes count, else zero.
  __attribute__((target("avx2"))) __m256d operator()(__m256d v) const {
    return _mm256_and_pd(m, v);
  }
  __attribute__((target("avx2"))) __m256d operator()(double v) const {
    return _mm256_and_pd(m, _mm256_set1_pd(v));
  }
  // v where the lanes count, else one.
  __attribute__((target("avx2"))) __m256d divisor(__m256d v) const {
    return _mm256_blendv_pd(_mm256_set1_pd(1.0), v, m);
  }
  // The lanes that count where a (signalling, as the scalar <, > are)
  // comparison holds.
  template <int kPredicate>
  __attribute__((target("avx2"))) Lanes4 where(__m256d a, __m256d b) const {
    return {_mm256_and_pd(m, _mm256_cmp_pd((*this)(a), (*this)(b), kPredicate))};
  }
};

__attribute__((target("avx2"))) void lowerBounds4(const TimeBoundSlack& slack,
                                                  const ScreenedParticle& i, const Copies& copies,
                                                  const std::int32_t* js, std::size_t n,
                                                  std::int32_t first, double* bounds) {
  const __m256d minusInfinity = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
  const __m256d far = _mm256_set1_pd(kFar);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(kMagnitudeBits));
  const __m256d sign =
      _mm256_castsi256_pd(_mm256_set1_epi64x(std::numeric_limits<std::int64_t>::min()));
  const __m256d lane = _mm256_setr_pd(0, 1, 2, 3);
  for (std::size_t k = 0; k < n; k += 4) {
    const std::size_t count = std::min<std::size_t>(4, n - k);
    const Lanes4 live{_mm256_cmp_pd(lane, _mm256_set1_pd(static_cast<double>(count)), _CMP_LT_OQ)};
    // Gathered by scalar loads; the lanes beyond the list zero.
    alignas(32) double ex[4] = {}, ey[4] = {}, evx[4] = {}, evy[4] = {};
    for (std::size_t m = 0; m < count; ++m) {
      const auto j = static_cast<std::size_t>(js[k + m] - first);
      ex[m] = copies.x[j];
      ey[m] = copies.y[j];
      evx[m] = copies.vx[j];
      evy[m] = copies.vy[j];
    }
    const __m256d vx = _mm256_load_pd(evx), vy = _mm256_load_pd(evy);
    // The copies now: copyAt, epoch value + velocity * clock.
    const __m256d clock = live(copies.clock);
    const __m256d x = _mm256_add_pd(_mm256_load_pd(ex), _mm256_mul_pd(vx, clock));
    const __m256d y = _mm256_add_pd(_mm256_load_pd(ey), _mm256_mul_pd(vy, clock));
    const __m256d dx = _mm256_sub_pd(live(i.x), x), dy = _mm256_sub_pd(live(i.y), y);
    const __m256d dvx = _mm256_sub_pd(live(i.vx), vx), dvy = _mm256_sub_pd(live(i.vy), vy);
    const __m256d D = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
    const __m256d V = _mm256_add_pd(_mm256_mul_pd(dvx, dvx), _mm256_mul_pd(dvy, dvy));
    const __m256d distance = _mm256_sqrt_pd(D);
    const __m256d speed = _mm256_sqrt_pd(V);
    const __m256d gap =
        _mm256_sub_pd(_mm256_mul_pd(distance, live(1 - kRootSlack)), live(slack.distance));
    // Pairs apart (gap > 0, ordered): the rest is theirs.
    const Lanes4 apart = live.where<_CMP_GT_OS>(gap, _mm256_setzero_pd());
    const __m256d closing = _mm256_mul_pd(
        _mm256_div_pd(apart(gap),
                      apart.divisor(_mm256_add_pd(_mm256_mul_pd(apart(speed), apart(1 + 2 * kU)),
                                                  apart(slack.speed)))),
        apart(1 - kEvaluationSlack));
    const __m256d adx = apart(dx), ady = apart(dy), advx = apart(dvx), advy = apart(dvy);
    const __m256d B = _mm256_add_pd(_mm256_mul_pd(adx, advx), _mm256_mul_pd(ady, advy));
    const __m256d C = _mm256_sub_pd(_mm256_mul_pd(adx, advy), _mm256_mul_pd(ady, advx));
    const __m256d screened =
        _mm256_sub_pd(_mm256_mul_pd(apart(slack.pair.sumSquared), apart(V)), _mm256_mul_pd(C, C));
    // Pairs the screen keeps: B < b and then (only where that holds, as the
    // scalar && does) screened > -disc.
    const Lanes4 approaching = apart.where<_CMP_LT_OS>(B, _mm256_set1_pd(slack.pair.b));
    const Lanes4 kept = approaching.where<_CMP_GT_OS>(screened, _mm256_set1_pd(-slack.pair.disc));
    const __m256d disc = _mm256_add_pd(kept(screened), kept(slack.pair.disc));
    // std::max(disc, 0.0): 0 where disc < 0, else disc (a NaN stays).
    const __m256d clamped =
        _mm256_andnot_pd(kept.where<_CMP_LT_OS>(disc, _mm256_setzero_pd()).m, kept(disc));
    const __m256d root = _mm256_sqrt_pd(clamped);
    const __m256d keptB = kept(B);
    const __m256d minusB = _mm256_xor_pd(keptB, sign);
    const __m256d absB = _mm256_and_pd(keptB, magnitude);
    const __m256d b = kept(slack.pair.b);
    const __m256d numerator =
        _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(minusB, b), root),
                      _mm256_mul_pd(kept(5 * kU), _mm256_add_pd(_mm256_add_pd(absB, b), root)));
    const Lanes4 ahead = kept.where<_CMP_GT_OS>(numerator, _mm256_setzero_pd());
    const __m256d formula = _mm256_blendv_pd(
        minusInfinity,
        _mm256_mul_pd(
            _mm256_div_pd(ahead(numerator), ahead.divisor(_mm256_add_pd(ahead(V), ahead(slack.v)))),
            ahead(1 - 8 * kU)),
        ahead.m);
    // std::min(std::max(closing, formula), kFar), compared where kept.
    const __m256d larger =
        _mm256_blendv_pd(closing, formula, kept.where<_CMP_LT_OS>(closing, formula).m);
    const __m256d bound = _mm256_blendv_pd(larger, far, kept.where<_CMP_LT_OS>(far, larger).m);
    // Apart and kept: the bound; apart and ruled out: kFar; in contact: -inf.
    const __m256d result =
        _mm256_blendv_pd(_mm256_blendv_pd(minusInfinity, far, apart.m), bound, kept.m);
    alignas(32) double out[4];
    _mm256_store_pd(out, result);
    std::copy_n(out, count, bounds + k);
  }
}

}  // namespace

void pairTimeLowerBoundsAvx2(const TimeBoundSlack& slack, const ScreenedParticle& i,
                             const Copies& copies, const std::int32_t* js, std::size_t n,
                             std::int32_t first, double* bounds) {
  lowerBounds4(slack, i, copies, js, n, first, bounds);
}

template <std::size_t kParticles>
std::size_t screenFloatAvx2(std::size_t n, const Copies& copies,
                            const ScreenedParticles<kParticles>& particles,
                            const PairMargins& margins, std::int32_t first,
                            const CandidateLists<kParticles>& out, const FloatCopies& floats,
                            const FloatMargins& floatMargins) {
  return screenFloat8<kParticles>(n, copies, particles, margins, first, out, floats, floatMargins);
}
template std::size_t screenFloatAvx2<1>(std::size_t, const Copies&, const ScreenedParticles<1>&,
                                        const PairMargins&, std::int32_t, const CandidateLists<1>&,
                                        const FloatCopies&, const FloatMargins&);
template std::size_t screenFloatAvx2<2>(std::size_t, const Copies&, const ScreenedParticles<2>&,
                                        const PairMargins&, std::int32_t, const CandidateLists<2>&,
                                        const FloatCopies&, const FloatMargins&);

}  // namespace gasrun::screen
