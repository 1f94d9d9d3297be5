// What the permutation reference's draws share between its generic code
// (permutation_reference.cpp) and its AVX-512 kernel
// (permutation_draws_avx512.cpp): the seeds, the bounded draws, and the
// class sequences of values with few distinct values.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/uniform_generator.h"

namespace patterntest::draws {

// splitmix64's output function, a bijection of 64-bit words.
inline std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Uniform integers below a bound from a permutation's generator, by
// Lemire's multiply-and-reject method (no modulo bias), each 64-bit output
// giving two 32-bit words, the low half first.
class BoundedDraws {
 public:
  explicit BoundedDraws(std::uint64_t seed) : generator_(seed) {}

  // Uniform in 0 .. bound - 1, for 1 <= bound <= 2^32 - 1.
  std::uint32_t below(std::uint32_t bound) {
    std::uint64_t product = std::uint64_t{next32()} * bound;
    auto low = static_cast<std::uint32_t>(product);
    if (low < bound) {
      const std::uint32_t threshold = (0u - bound) % bound;
      while (low < threshold) {
        product = std::uint64_t{next32()} * bound;
        low = static_cast<std::uint32_t>(product);
      }
    }
    return static_cast<std::uint32_t>(product >> 32);
  }

  // The next 32-bit word.
  std::uint32_t next32() {
    if (haveHalf_) {
      haveHalf_ = false;
      return half_;
    }
    const std::uint64_t bits = generator_.nextBits();
    half_ = static_cast<std::uint32_t>(bits >> 32);
    haveHalf_ = true;
    return static_cast<std::uint32_t>(bits);
  }

  // The generator as a uniform random bit generator for Boost.Random.
  using result_type = std::uint64_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
  result_type operator()() { return generator_.nextBits(); }

 private:
  platform::UniformGenerator generator_;
  std::uint32_t half_ = 0;
  bool haveHalf_ = false;
};

// The seed of the generator that redraws the rare places whose first word a
// class sequence rejects (see ClassSequence).
inline std::uint64_t redrawSeed(std::uint64_t permutationSeed) {
  return mix(permutationSeed ^ 0x5851F42D4C957F2DULL);
}

// Tied values with few distinct values, as a random order of them is drawn
// without a shuffled array: place by place, the value's class (its rank
// among the distinct values) is drawn from the values not yet placed, class
// c with probability (class c's values left) / (values left). That is the
// sequence of a uniformly random order of the values, exactly.
//
// Place i (from 0) draws u uniform below R = length - i and takes the first
// class c whose bound (the values left in classes 0 .. c) exceeds u, then
// lowers the bounds of c and the classes above it by one. u comes from the
// permutation's i-th 32-bit word w by Lemire's method: u = (w R) >> 32,
// unless the low 32 bits of w R fall below 2^32 mod R (for R of a million,
// about one place in 4 000 000), where u is a fresh draw below R of a
// second generator (seeded by redrawSeed) instead. Either way u is uniform,
// and every place takes one word of the first generator, so the lanes of a
// vector kernel stay in step.
//
// Each vector's pattern is its Lehmer code over its classes (equal classes
// rank in the order of their places); the permutation's statistic is the
// sum of the squared pattern counts.
struct ClassSequence {
  std::int32_t t = 0;
  std::uint32_t patterns = 0;  // t!
  std::uint32_t length = 0;    // the values: k t
  // bounds[c]: the values in classes 0 .. c, for all classes but the last
  // (whose bound is always R).
  std::vector<std::uint32_t> bounds;
};

// The class sequences take at most this many classes and vectors of at
// most this length; other tied values are shuffled.
inline constexpr std::size_t kMostClasses = 16;
inline constexpr std::int32_t kLongestVectors = 6;

// The permutations a vector kernel draws at once, one in each lane.
inline constexpr std::int64_t kLanes = 16;

// Whether the machine has AVX-512 (the kernel's instructions).
bool machineHasAvx512();

// The sums of squared pattern counts of permutations first .. first + count
// - 1 (seeded by permutationSeed(seed, b)) of the class sequence, one after
// the other; `histogram` has room for t! counts.
void classSequenceSumsGeneric(const ClassSequence& sequence, std::uint64_t seed, std::int64_t first,
                              std::int64_t count, std::uint32_t* histogram, std::uint64_t* sums);

// The same sums, to the bit, with AVX-512, 16 permutations at once;
// `histogram` has room for t! * 16 counts. Only for machines with AVX-512.
void classSequenceSumsAvx512(const ClassSequence& sequence, std::uint64_t seed, std::int64_t first,
                             std::int64_t count, std::uint32_t* histogram, std::uint64_t* sums);

}  // namespace patterntest::draws
