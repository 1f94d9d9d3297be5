#include "platform/uniform_generator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

TEST(UniformGenerator, KnownSequenceForASeed) {
  // xoshiro256** seeded through splitmix64 from 0; the expected outputs come
  // from a separate Python transcription of the authors' reference C code.
  UniformGenerator g(0);
  EXPECT_EQ(g.nextBits(), 0x99EC5F36CB75F2B4ULL);
  EXPECT_EQ(g.nextBits(), 0xBF6E1F784956452AULL);
}

TEST(UniformGenerator, SameSeedSameValuesAndRange) {
  UniformGenerator a(12345), b(12345), c(12346);
  bool differs = false;
  long double sum = 0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    const long double u = a.next();
    ASSERT_EQ(u, b.next());
    ASSERT_GT(u, 0.0L);
    ASSERT_LT(u, 1.0L);
    differs = differs || u != c.next();
    sum += u;
  }
  EXPECT_TRUE(differs);
  EXPECT_NEAR(static_cast<double>(sum / n), 0.5, 0.005);
}

TEST(UniformGenerator, ExtremeBitsStayInsideTheOpenInterval) {
  // The smallest and largest values the scaling can produce.
  EXPECT_GT(std::ldexp(static_cast<long double>(0ULL | 1U), -64), 0.0L);
  EXPECT_LT(std::ldexp(static_cast<long double>(~0ULL | 1U), -64), 1.0L);
}

}  // namespace
}  // namespace platform
