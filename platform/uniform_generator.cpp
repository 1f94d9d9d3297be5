/*
 * Turns one 64-bit seed into the generator's four state words and its raw outputs into reals.
 */
#include "platform/uniform_generator.h"

#include <chrono>
#include <cmath>

namespace platform {

namespace {
std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
}  // namespace

void UniformGenerator::reseed(std::uint64_t seed) {
  // The four calls mix four different x and the mixing is one-to-one, so at most one word is zero,
  // even for seed 0.
  std::uint64_t x = seed;
  for (auto& word : state_) word = splitmix64(x);
}

std::uint64_t UniformGenerator::clockSeed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

long double UniformGenerator::next() {
  return std::ldexp(static_cast<long double>(nextBits() | 1U), -64);
}

}  // namespace platform
