// The class sequences of the permutation reference with AVX-512: 16
// permutations at once, one in each 32-bit lane, each with its own
// xoshiro256** generator in 64-bit lanes. Lane 2j holds permutation
// first + j, lane 2j + 1 permutation first + 8 + j, so that the two halves
// of the generators' products interleave into the 32-bit lanes with one
// blend. Every lane draws exactly what the generic code draws for its
// permutation.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "patterntest/permutation_draws.h"
#include "patterntest/permutation_reference.h"

// GCC 12's intrinsics start several results from a self-initialised
// "undefined" vector, which its maybe-uninitialized check reports once they
// are inlined here (clang has no such check).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace patterntest::draws {

namespace {

constexpr unsigned kOddLanes = 0xAAAA;

// Eight xoshiro256** generators, one in each 64-bit lane.
struct Generators8 {
  __m512i s0, s1, s2, s3;
};

__attribute__((target("avx512f"), always_inline)) inline __m512i nextBits(Generators8& g) {
  // rotl(s1 * 5, 7) * 9, the products as shifts and adds.
  const __m512i times5 = _mm512_add_epi64(g.s1, _mm512_slli_epi64(g.s1, 2));
  const __m512i rotated = _mm512_rol_epi64(times5, 7);
  const __m512i result = _mm512_add_epi64(rotated, _mm512_slli_epi64(rotated, 3));
  const __m512i t = _mm512_slli_epi64(g.s1, 17);
  g.s2 = _mm512_xor_si512(g.s2, g.s0);
  g.s3 = _mm512_xor_si512(g.s3, g.s1);
  g.s1 = _mm512_xor_si512(g.s1, g.s2);
  g.s0 = _mm512_xor_si512(g.s0, g.s3);
  g.s2 = _mm512_xor_si512(g.s2, t);
  g.s3 = _mm512_rol_epi64(g.s3, 45);
  return result;
}

// The drawing state of 16 permutations, kept in registers.
template <int kBounds>
struct Lanes {
  Generators8 low, high;        // permutations first .. first + 7 and first + 8 .. first + 15
  __m512i wordsLow, wordsHigh;  // the last outputs, their high halves not yet used
  __m512i bounds[static_cast<std::size_t>(kBounds)];
  std::uint32_t left;  // R, the values not yet placed
};

// The second generators of the 16 permutations, made when first needed.
struct Redraws {
  std::uint64_t seed;
  std::int64_t first;
  std::array<std::optional<BoundedDraws>, kLanes> draws;
};

// The permutation of a 32-bit lane.
std::int64_t permutationOfLane(std::int64_t first, int lane) {
  return first + (lane % 2 == 0 ? lane / 2 : 8 + lane / 2);
}

// The lanes of `mask` whose words were rejected take fresh draws below R.
__attribute__((target("avx512f"), noinline)) __m512i redraw(Redraws& redraws, std::uint32_t r,
                                                            __m512i u, __m512i low,
                                                            __mmask16 mask) {
  const std::uint32_t threshold = (0u - r) % r;
  mask = _mm512_mask_cmplt_epu32_mask(mask, low, _mm512_set1_epi32(static_cast<int>(threshold)));
  if (mask == 0) return u;
  alignas(64) std::uint32_t values[kLanes];
  _mm512_store_si512(values, u);
  for (unsigned m = mask; m != 0; m &= m - 1) {
    const int lane = std::countr_zero(m);
    auto& draws = redraws.draws[static_cast<std::size_t>(lane)];
    if (!draws)
      draws.emplace(
          redrawSeed(permutationSeed(redraws.seed, permutationOfLane(redraws.first, lane))));
    values[lane] = draws->below(r);
  }
  return _mm512_load_si512(values);
}

// The classes of the next place of the 16 permutations; `odd` tells
// whether the place takes the high halves of the last outputs.
template <int kBounds, bool odd>
__attribute__((target("avx512f"), always_inline)) inline __m512i nextClasses(Lanes<kBounds>& lanes,
                                                                             Redraws& redraws) {
  __m512i wordsLow, wordsHigh;
  if constexpr (odd) {
    wordsLow = _mm512_srli_epi64(lanes.wordsLow, 32);
    wordsHigh = _mm512_srli_epi64(lanes.wordsHigh, 32);
  } else {
    lanes.wordsLow = nextBits(lanes.low);
    lanes.wordsHigh = nextBits(lanes.high);
    wordsLow = lanes.wordsLow;
    wordsHigh = lanes.wordsHigh;
  }
  const __m512i r64 = _mm512_set1_epi64(lanes.left);
  const __m512i productLow = _mm512_mul_epu32(wordsLow, r64);
  const __m512i productHigh = _mm512_mul_epu32(wordsHigh, r64);
  __m512i u = _mm512_mask_blend_epi32(kOddLanes, _mm512_srli_epi64(productLow, 32), productHigh);
  const __m512i low =
      _mm512_mask_blend_epi32(kOddLanes, productLow, _mm512_slli_epi64(productHigh, 32));
  const __mmask16 suspect =
      _mm512_cmplt_epu32_mask(low, _mm512_set1_epi32(static_cast<int>(lanes.left)));
  if (suspect != 0) [[unlikely]]
    u = redraw(redraws, lanes.left, u, low, suspect);
  const __m512i one = _mm512_set1_epi32(1);
  __m512i classes = _mm512_set1_epi32(kBounds);
#pragma GCC unroll 16
  for (int c = 0; c < kBounds; ++c) {
    const __mmask16 below = _mm512_cmplt_epu32_mask(u, lanes.bounds[c]);
    lanes.bounds[c] = _mm512_mask_sub_epi32(lanes.bounds[c], below, lanes.bounds[c], one);
    classes = _mm512_mask_sub_epi32(classes, below, classes, one);
  }
  --lanes.left;
  return classes;
}

constexpr int factorialOf(int n) {
  return n <= 1 ? 1 : n * factorialOf(n - 1);
}

// The classes of places j .. t - 1 of a vector, into x.
template <int t, int kBounds, bool oddStart, int j = 0>
__attribute__((target("avx512f"), always_inline)) inline void drawPlaces(Lanes<kBounds>& lanes,
                                                                         Redraws& redraws,
                                                                         __m512i* x) {
  if constexpr (j < t) {
    x[j] = nextClasses<kBounds, (oddStart != (j % 2 == 1))>(lanes, redraws);
    drawPlaces<t, kBounds, oddStart, j + 1>(lanes, redraws, x);
  }
}

// One vector in each lane: its t classes drawn, and its Lehmer code.
template <int t, int kBounds, bool oddStart>
__attribute__((target("avx512f"), always_inline)) inline __m512i nextCodes(Lanes<kBounds>& lanes,
                                                                           Redraws& redraws) {
  __m512i x[static_cast<std::size_t>(t)];
  drawPlaces<t, kBounds, oddStart>(lanes, redraws, x);
  __m512i code = _mm512_setzero_si512();
#pragma GCC unroll 9
  for (int i = 0; i + 1 < t; ++i) {
    const __m512i weight = _mm512_set1_epi32(factorialOf(t - 1 - i));
#pragma GCC unroll 9
    for (int j = i + 1; j < t; ++j)
      code = _mm512_mask_add_epi32(code, _mm512_cmplt_epu32_mask(x[j], x[i]), code, weight);
  }
  return code;
}

// The lanes' pattern counts, pattern p's at histogram[16 p + lane]. With
// few patterns (t <= 3) each is counted in a register of its own; with
// more, the places of a run of vectors' codes are stored and then counted
// by scalar increments (a gather and scatter of the counts after every
// vector would wait for the one before).
template <int t>
class PatternCounts {
 public:
  static constexpr int kPatterns = factorialOf(t);
  static constexpr bool kInRegisters = t <= 3;

  __attribute__((target("avx512f"), always_inline)) explicit PatternCounts(std::uint32_t* histogram)
      : histogram_(histogram) {
    if constexpr (kInRegisters) {
      for (int p = 0; p < kPatterns; ++p) counts_[p] = _mm512_setzero_si512();
    } else {
      std::memset(histogram, 0, std::size_t{kPatterns} * kLanes * sizeof(std::uint32_t));
    }
  }

  __attribute__((target("avx512f"), always_inline)) void add(__m512i code) {
    if constexpr (kInRegisters) {
      const __m512i one = _mm512_set1_epi32(1);
#pragma GCC unroll 6
      for (int p = 0; p < kPatterns; ++p)
        counts_[p] = _mm512_mask_add_epi32(
            counts_[p], _mm512_cmpeq_epi32_mask(code, _mm512_set1_epi32(p)), counts_[p], one);
    } else {
      _mm512_store_si512(places_[run_],
                         _mm512_add_epi32(_mm512_slli_epi32(code, 4),
                                          _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                            12, 13, 14, 15)));
      if (++run_ == kRun) flush();
    }
  }

  // The counts into the histogram.
  __attribute__((target("avx512f"))) void finish() {
    if constexpr (kInRegisters) {
      for (int p = 0; p < kPatterns; ++p)
        _mm512_storeu_si512(histogram_ + std::size_t{static_cast<unsigned>(p)} * kLanes,
                            counts_[p]);
    } else {
      flush();
    }
  }

 private:
  static constexpr std::uint32_t kRun = 64;

  __attribute__((target("avx512f"), noinline)) void flush() {
    for (std::uint32_t i = 0; i < run_; ++i)
      for (std::size_t lane = 0; lane < kLanes; ++lane) ++histogram_[places_[i][lane]];
    run_ = 0;
  }

  std::uint32_t* histogram_;
  __m512i counts_[kInRegisters ? std::size_t{kPatterns} : 1];
  alignas(64) std::uint32_t places_[kInRegisters ? 1 : kRun][kLanes];
  std::uint32_t run_ = 0;
};

template <int t, int kBounds>
__attribute__((target("avx512f"))) void drawGroup(const ClassSequence& sequence, std::uint64_t seed,
                                                  std::int64_t first, std::uint32_t* histogram,
                                                  std::uint64_t sums[kLanes]) {
  Lanes<kBounds> lanes;
  alignas(64) std::uint64_t words[4][kLanes];
  for (int j = 0; j < static_cast<int>(kLanes); ++j) {
    const platform::UniformGenerator generator(permutationSeed(seed, first + j));
    for (std::size_t w = 0; w < 4; ++w) words[w][j] = generator.state()[w];
  }
  lanes.low = {_mm512_load_si512(&words[0][0]), _mm512_load_si512(&words[1][0]),
               _mm512_load_si512(&words[2][0]), _mm512_load_si512(&words[3][0])};
  lanes.high = {_mm512_load_si512(&words[0][8]), _mm512_load_si512(&words[1][8]),
                _mm512_load_si512(&words[2][8]), _mm512_load_si512(&words[3][8])};
  lanes.wordsLow = lanes.wordsHigh = _mm512_setzero_si512();
  for (int c = 0; c < kBounds; ++c) {
    const std::uint32_t bound = static_cast<std::size_t>(c) < sequence.bounds.size()
                                    ? sequence.bounds[static_cast<std::size_t>(c)]
                                    : sequence.length;
    lanes.bounds[c] = _mm512_set1_epi32(static_cast<int>(bound));
  }
  lanes.left = sequence.length;
  Redraws redraws{seed, first, {}};

  // Two vectors at a time, so that each place knows at compile time which
  // half of an output it takes; an odd last vector starts on an even place.
  PatternCounts<t> counts(histogram);
  const std::uint32_t vectors = sequence.length / static_cast<std::uint32_t>(t);
  for (std::uint32_t v = 0; v + 1 < vectors; v += 2) {
    counts.add(nextCodes<t, kBounds, false>(lanes, redraws));
    counts.add(nextCodes<t, kBounds, t % 2 == 1>(lanes, redraws));
  }
  if (vectors % 2 == 1) counts.add(nextCodes<t, kBounds, false>(lanes, redraws));
  counts.finish();

  __m512i even = _mm512_setzero_si512(), odd = _mm512_setzero_si512();
  for (std::uint32_t p = 0; p < sequence.patterns; ++p) {
    const __m512i c = _mm512_loadu_si512(histogram + std::size_t{p} * kLanes);
    even = _mm512_add_epi64(even, _mm512_mul_epu32(c, c));
    const __m512i high = _mm512_srli_epi64(c, 32);
    odd = _mm512_add_epi64(odd, _mm512_mul_epu32(high, high));
  }
  _mm512_storeu_si512(sums, even);
  _mm512_storeu_si512(sums + 8, odd);
}

template <int t>
void drawGroupOf(const ClassSequence& sequence, std::uint64_t seed, std::int64_t first,
                 std::uint32_t* histogram, std::uint64_t sums[kLanes]) {
  const std::size_t bounds = sequence.bounds.size();
  if (bounds <= 3)
    drawGroup<t, 3>(sequence, seed, first, histogram, sums);
  else if (bounds <= 7)
    drawGroup<t, 7>(sequence, seed, first, histogram, sums);
  else if (bounds <= 11)
    drawGroup<t, 11>(sequence, seed, first, histogram, sums);
  else
    drawGroup<t, 15>(sequence, seed, first, histogram, sums);
}

}  // namespace

void classSequenceSumsAvx512(const ClassSequence& sequence, std::uint64_t seed, std::int64_t first,
                             std::int64_t count, std::uint32_t* histogram, std::uint64_t* sums) {
  for (std::int64_t start = 0; start < count; start += kLanes) {
    std::uint64_t group[kLanes];
    switch (sequence.t) {
      case 2:
        drawGroupOf<2>(sequence, seed, first + start, histogram, group);
        break;
      case 3:
        drawGroupOf<3>(sequence, seed, first + start, histogram, group);
        break;
      case 4:
        drawGroupOf<4>(sequence, seed, first + start, histogram, group);
        break;
      case 5:
        drawGroupOf<5>(sequence, seed, first + start, histogram, group);
        break;
      default:
        drawGroupOf<6>(sequence, seed, first + start, histogram, group);
        break;
    }
    const std::int64_t used = std::min<std::int64_t>(kLanes, count - start);
    std::memcpy(sums + start, group, static_cast<std::size_t>(used) * sizeof(std::uint64_t));
  }
}

}  // namespace patterntest::draws
