// The pair screen's kernels for machines with AVX2.
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

}  // namespace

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
