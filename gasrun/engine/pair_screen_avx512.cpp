// The pair screen's kernels for machines with AVX-512.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "gasrun/engine/pair_screen_kernels.h"

namespace gasrun::screen {

namespace {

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

template <std::size_t kParticles>
std::size_t screenFloatAvx512(std::size_t n, const Copies& copies,
                              const ScreenedParticles<kParticles>& particles,
                              const PairMargins& margins, std::int32_t first,
                              const CandidateLists<kParticles>& out, const FloatCopies& floats,
                              const FloatMargins& floatMargins) {
  return screenFloat16<kParticles>(n, copies, particles, margins, first, out, floats, floatMargins);
}
template std::size_t screenFloatAvx512<1>(std::size_t, const Copies&, const ScreenedParticles<1>&,
                                          const PairMargins&, std::int32_t,
                                          const CandidateLists<1>&, const FloatCopies&,
                                          const FloatMargins&);
template std::size_t screenFloatAvx512<2>(std::size_t, const Copies&, const ScreenedParticles<2>&,
                                          const PairMargins&, std::int32_t,
                                          const CandidateLists<2>&, const FloatCopies&,
                                          const FloatMargins&);

void pairTimeLowerBoundsAvx512(const TimeBoundSlack& slack, const ScreenedParticle& i,
                               const Copies& copies, const std::int32_t* js, std::size_t n,
                               std::int32_t first, double* bounds) {
  lowerBounds8(slack, i, copies, js, n, first, bounds);
}

}  // namespace gasrun::screen
