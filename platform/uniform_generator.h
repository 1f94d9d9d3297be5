// The uniform pseudo-random generator: xoshiro256** (Blackman and Vigna),
// its state filled from a 64-bit seed by splitmix64. The same seed gives the
// same sequence on every run, build and machine.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

class UniformGenerator {
 public:
  explicit UniformGenerator(std::uint64_t seed = 0) { reseed(seed); }

  void reseed(std::uint64_t seed);

  // A seed from the system clock, as the programs use for every run that is
  // not given a seed.
  static std::uint64_t clockSeed();

  // The next raw 64-bit output. Inline: the permutation tests draw
  // billions of them.
  std::uint64_t nextBits() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

  // The next value in [0, 1), as an extended real. The 64 random bits are
  // made odd and scaled by 2^-64, which is exact in the 64-bit mantissa, so
  // the value is (2j + 1) / 2^64 for some j: it lies strictly between 0 and 1
  // and is never exactly 0. A logarithm of a draw therefore never fails.
  long double next();

  // The four words of the state, for code that runs the same generator in
  // vector lanes.
  const std::array<std::uint64_t, 4>& state() const { return state_; }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  std::array<std::uint64_t, 4> state_{};
};

}  // namespace platform
