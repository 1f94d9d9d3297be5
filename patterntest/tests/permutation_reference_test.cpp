#include "patterntest/permutation_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "patterntest/chi_square.h"
#include "patterntest/classification.h"
#include "patterntest/p_value.h"
#include "patterntest/permutation_draws.h"

namespace patterntest {
namespace {

extendedvektor seriesOf(const std::vector<long double>& values) {
  extendedvektor series = {0.0L};
  series.insert(series.end(), values.begin(), values.end());
  return series;
}

// The exact permutation distribution's two tails, by visiting every order
// of the value positions (equal values in different places count as
// different orders, as in a shuffle) and counting the classes with the
// classification.
struct ExactTails {
  double upper = 0;  // P(S >= observed)
  double lower = 0;  // P(S <= observed)
};

ExactTails exactTails(const std::vector<long double>& values, std::int32_t t) {
  const auto k = static_cast<std::int32_t>(values.size()) / t;
  ClassificationState state;
  const auto statisticOf = [&](const std::vector<long double>& order) {
    countPatterns(state, seriesOf(order), t, k);
    return chiSquareStatistic(state.classCounts, t, k);
  };
  const long double observed = statisticOf(values);
  std::vector<int> positions(values.size());
  std::iota(positions.begin(), positions.end(), 0);
  std::vector<long double> order(values.size());
  double orders = 0, upper = 0, lower = 0;
  do {
    for (std::size_t i = 0; i < positions.size(); ++i)
      order[i] = values[static_cast<std::size_t>(positions[i])];
    const long double s = statisticOf(order);
    orders += 1;
    // The statistics of equal counts are computed alike, so they compare
    // equal; distinct ones differ by far more than rounding.
    upper += s >= observed - 1e-12L;
    lower += s <= observed + 1e-12L;
  } while (std::next_permutation(positions.begin(), positions.end()));
  return {upper / orders, lower / orders};
}

using TiedDraws = PermutationSettings::TiedDraws;

PermutationSettings settingsOf(std::int64_t permutations, std::uint64_t seed,
                               std::int64_t stopAt = 0, int threads = 1,
                               TiedDraws tiedDraws = TiedDraws::fastest) {
  PermutationSettings settings;
  settings.permutations = permutations;
  settings.seed = seed;
  settings.stopAt = stopAt;
  settings.threads = threads;
  settings.tiedDraws = tiedDraws;
  return settings;
}

const char* nameOf(TiedDraws tiedDraws) {
  switch (tiedDraws) {
    case TiedDraws::fastest:
      return "fastest";
    case TiedDraws::generic:
      return "generic";
    case TiedDraws::shuffle:
      return "shuffle";
  }
  return "";
}

// Series small enough to visit every order: the Monte Carlo tails of many
// permutations converge to the exact ones (within 5 standard errors of
// (1 + B p) / (B + 1)), for tied values in each way they can be drawn:
// class by class (with the vector kernel where the machine has it, and
// without), and shuffled.
TEST(PermutationReference, ConvergesToTheExactPermutationDistribution) {
  struct Case {
    const char* why;
    std::int32_t t;
    std::vector<long double> values;
    bool tied;
  };
  const Case cases[] = {
      {"distinct, t = 2", 2, {3, 1, 4, 5, 9, 2, 6, 8}, false},
      {"distinct, t = 3", 3, {0.5, 0.2, 0.9, 0.1, 0.7, 0.3, 0.8, 0.4, 0.6}, false},
      {"tied neighbours, t = 2", 2, {2, 2, 1, 1, 3, 3, 2, 3}, true},
      {"ties apart, t = 3", 3, {1, 2, 1, 3, 2, 3, 1, 1, 2}, true},
      {"five values, one thrice, t = 3", 3, {4, 0.5, 2, 4, 7, 1, 4, 2, 1}, true},
  };
  constexpr std::int64_t b = 200000;
  for (const Case& c : cases) {
    const ExactTails exact = exactTails(c.values, c.t);
    for (const TiedDraws tiedDraws : {TiedDraws::fastest, TiedDraws::generic, TiedDraws::shuffle}) {
      if (!c.tied && tiedDraws != TiedDraws::fastest) continue;
      const PermutationResult result =
          permutationTest(seriesOf(c.values), c.t, static_cast<std::int32_t>(c.values.size()) / c.t,
                          settingsOf(b, 7, 0, 1, tiedDraws), platform::silentObserver());
      EXPECT_EQ(result.tied, c.tied) << c.why;
      EXPECT_EQ(result.drawn, b) << c.why;
      const auto near = [](double monteCarlo, double exactP) {
        const double expected =
            (1.0 + static_cast<double>(b) * exactP) / static_cast<double>(b + 1);
        return std::abs(monteCarlo - expected) <=
               5.0 * std::sqrt(exactP * (1 - exactP) / static_cast<double>(b)) + 1e-12;
      };
      EXPECT_PRED2(near, result.pUpper, exact.upper) << c.why << ", " << nameOf(tiedDraws);
      EXPECT_PRED2(near, result.pLower, exact.lower) << c.why << ", " << nameOf(tiedDraws);
      EXPECT_EQ(result.p, std::min(1.0, 2.0 * std::min(result.pUpper, result.pLower))) << c.why;
    }
  }
}

// The vector kernel draws, lane by lane, the permutations the generic code
// draws: the same sum for every permutation, whatever the vector length,
// the number of classes (each size of the kernel's bounds), an odd number
// of vectors, or a run of permutations that does not fill the last 16
// lanes. The long sequence (a million places) has its first word rejected
// at about 58 places a permutation (the sum over R of (2^32 mod R) / 2^32,
// about R / 2^33 each), so the redraws of single lanes are compared too.
TEST(PermutationReference, VectorKernelDrawsWhatTheGenericCodeDraws) {
  if (!draws::machineHasAvx512()) GTEST_SKIP() << "no AVX-512 on this machine";
  struct Case {
    std::int32_t t;
    std::vector<std::uint32_t> perClass;  // values in each class
    std::int64_t first, count;
  };
  const Case cases[] = {
      {2, {3, 5}, 0, 16},
      {3, {2, 2, 3, 1, 1}, 5, 37},
      {4, {1, 1, 2, 2, 2, 1, 1, 2, 4, 4}, 100, 20},
      {5, {10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 3, 17},
      {6, {14, 20, 30, 24, 12, 4, 2, 1, 1}, 0, 33},
      {3, {135335, 270671, 270671, 180447, 90224, 36089, 12030, 3437, 859, 191, 38, 7}, 1000, 16},
  };
  for (const Case& c : cases) {
    draws::ClassSequence sequence;
    sequence.t = c.t;
    sequence.patterns = static_cast<std::uint32_t>(factorial(c.t));
    std::uint32_t below = 0;
    for (std::size_t i = 0; i < c.perClass.size(); ++i) {
      below += c.perClass[i];
      if (i + 1 < c.perClass.size()) sequence.bounds.push_back(below);
    }
    sequence.length = below;
    ASSERT_EQ(sequence.length % static_cast<std::uint32_t>(c.t), 0u);
    std::vector<std::uint32_t> histogram(std::size_t{sequence.patterns} * draws::kLanes);
    std::vector<std::uint64_t> generic(static_cast<std::size_t>(c.count)),
        vector(static_cast<std::size_t>(c.count));
    draws::classSequenceSumsGeneric(sequence, 21, c.first, c.count, histogram.data(),
                                    generic.data());
    draws::classSequenceSumsAvx512(sequence, 21, c.first, c.count, histogram.data(), vector.data());
    EXPECT_EQ(vector, generic) << "t = " << c.t << ", " << c.perClass.size() << " classes";
    // Not all permutations alike: the sums do vary.
    EXPECT_NE(*std::min_element(generic.begin(), generic.end()),
              *std::max_element(generic.begin(), generic.end()))
        << "t = " << c.t;
  }
}

// The two sides, known in closed form for t = 2 and k = 20 distinct pairs:
// under permutation each pair rises with probability 1/2, independently,
// so the number of rising pairs is binomial(20, 1/2).
TEST(PermutationReference, BothSidesOfTheBand) {
  const std::int64_t b = 99999;
  // 10 rising and 10 falling pairs: S = 0, the least there is, so every
  // permutation reaches it from above; from below only those with 10 : 10,
  // C(20, 10) / 2^20 = 0.176197.
  std::vector<long double> balanced;
  for (int j = 0; j < 20; ++j) {
    const long double base = 10.0L * j;
    balanced.insert(balanced.end(), {base + (j % 2 == 0 ? 1 : 2), base + (j % 2 == 0 ? 2 : 1)});
  }
  const PermutationResult even =
      permutationTest(seriesOf(balanced), 2, 20, settingsOf(b, 1), platform::silentObserver());
  const double exactLower = 184756.0 / 1048576.0;
  EXPECT_EQ(even.pUpper, 1.0);
  EXPECT_NEAR(even.pLower, exactLower, 5 * std::sqrt(exactLower * (1 - exactLower) / b));
  EXPECT_EQ(even.p, 2 * even.pLower);

  // 20 rising pairs: reached from above only by the 2 of 2^20 orders with
  // all pairs alike, so with these B almost surely by none: p is the
  // smallest there is, 2 / (B + 1). From below every order reaches it.
  std::vector<long double> rising(40);
  std::iota(rising.begin(), rising.end(), 1.0L);
  const PermutationResult above =
      permutationTest(seriesOf(rising), 2, 20, settingsOf(b, 1), platform::silentObserver());
  EXPECT_EQ(above.pUpper, 1.0 / static_cast<double>(b + 1));
  EXPECT_EQ(above.pLower, 1.0);
  EXPECT_EQ(above.p, 2.0 / static_cast<double>(b + 1));
}

// Many vectors of distinct values: the class counts are drawn class by class
// as binomials. For t = 2 and 1000 rising and 1000 falling pairs the lower
// tail is P(binomial(2000, 1/2) = 1000) = 0.0178390; for t = 3 and 1200
// vectors the permutation distribution is close to chi-square with 5
// degrees of freedom (within 0.01 at these k).
TEST(PermutationReference, ManyVectorsOfDistinctValues) {
  const std::int64_t b = 99999;
  std::vector<long double> balanced;
  for (int j = 0; j < 2000; ++j) {
    const long double base = 10.0L * j;
    balanced.insert(balanced.end(), {base + (j % 2 == 0 ? 1 : 2), base + (j % 2 == 0 ? 2 : 1)});
  }
  const PermutationResult even =
      permutationTest(seriesOf(balanced), 2, 2000, settingsOf(b, 4), platform::silentObserver());
  EXPECT_FALSE(even.tied);
  EXPECT_NEAR(even.pLower, 0.0178390, 5 * std::sqrt(0.0178 / b));

  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> uniform;
  std::vector<long double> values(3600);
  for (long double& v : values) v = uniform(random);
  const extendedvektor series = seriesOf(values);
  ClassificationState state;
  countPatterns(state, series, 3, 1200);
  const long double statistic = chiSquareStatistic(state.classCounts, 3, 1200);
  const PermutationResult result =
      permutationTest(series, 3, 1200, settingsOf(b, 4), platform::silentObserver());
  EXPECT_NEAR(result.pUpper, pValue(statistic, 3), 0.01);
  EXPECT_NEAR(result.pLower, 1.0 - pValue(statistic, 3), 0.01);
}

// Far fewer vectors than classes: 20 vectors of t = 6, each with its own
// pattern, the least sum of squares there is. From below only the orders
// with 20 different patterns reach it: prod_{i < 20} (1 - i / 720) = 0.76621.
TEST(PermutationReference, FewVectorsAmongManyClasses) {
  std::vector<long double> values;
  std::vector<int> pattern = {1, 2, 3, 4, 5, 6};
  for (int j = 0; j < 20; ++j) {
    for (const int r : pattern) values.push_back(10.0L * j + r);
    std::next_permutation(pattern.begin(), pattern.end());
  }
  const std::int64_t b = 99999;
  const PermutationResult result =
      permutationTest(seriesOf(values), 6, 20, settingsOf(b, 6), platform::silentObserver());
  EXPECT_FALSE(result.tied);
  EXPECT_EQ(result.pUpper, 1.0);
  EXPECT_NEAR(result.pLower, 0.766206, 5 * std::sqrt(0.766 * 0.234 / b));
}

// A constant series puts every vector into the last class, far above the
// band of the chi-square approximation; but every order of its values is
// the same order, so the permutations see nothing unusual: p = 1.
TEST(PermutationReference, AConstantSeriesIsNoEvidence) {
  const std::vector<long double> constant(3000, 4.0L);
  ClassificationState state;
  countPatterns(state, seriesOf(constant), 3, 1000);
  EXPECT_LT(pValueTwoSided(chiSquareStatistic(state.classCounts, 3, 1000), 3), 1e-100);
  const PermutationResult result = permutationTest(
      seriesOf(constant), 3, 1000, settingsOf(999, 3, 0), platform::silentObserver());
  EXPECT_TRUE(result.tied);
  EXPECT_EQ(result.pUpper, 1.0);
  EXPECT_EQ(result.pLower, 1.0);
  EXPECT_EQ(result.p, 1.0);
}

std::vector<long double> poissonCounts(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::poisson_distribution<int> poisson(2.0);
  std::vector<long double> values(n);
  for (long double& v : values) v = poisson(random);
  return values;
}

// (seed, B) fix the result to the bit, with one thread or two, with the
// vector kernel or without; the sequential stop falls on the same
// permutation.
TEST(PermutationReference, TheSameSeedGivesTheSameResultOnOneOrTwoThreads) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> uniform;
  std::vector<long double> distinct(3000);
  for (long double& v : distinct) v = uniform(random);
  const std::vector<long double> tied = poissonCounts(3000, 5);
  for (const auto& [why, series] : {std::pair{"distinct", distinct}, std::pair{"tied", tied}}) {
    const std::vector<long double>& values = series;
    for (const std::int64_t stopAt : {std::int64_t{0}, kSequentialStop}) {
      for (const TiedDraws tiedDraws : {TiedDraws::fastest, TiedDraws::shuffle}) {
        const auto run = [&](std::uint64_t seed, int threads, TiedDraws draws) {
          return permutationTest(seriesOf(values), 3, 1000,
                                 settingsOf(999, seed, stopAt, threads, draws),
                                 platform::silentObserver());
        };
        const PermutationResult one = run(11, 1, tiedDraws), two = run(11, 2, tiedDraws),
                                other = run(12, 2, tiedDraws);
        const std::string where =
            std::string(why) + ", " + nameOf(tiedDraws) + ", h = " + std::to_string(stopAt);
        EXPECT_EQ(one.pUpper, two.pUpper) << where;
        EXPECT_EQ(one.pLower, two.pLower) << where;
        EXPECT_EQ(one.drawn, two.drawn) << where;
        EXPECT_TRUE(other.pUpper != one.pUpper || other.pLower != one.pLower ||
                    other.drawn != one.drawn)
            << where;
        if (tiedDraws == TiedDraws::fastest) {
          for (const int threads : {1, 2}) {
            const PermutationResult generic = run(11, threads, TiedDraws::generic);
            EXPECT_EQ(generic.pUpper, one.pUpper) << where << ", generic";
            EXPECT_EQ(generic.pLower, one.pLower) << where << ", generic";
            EXPECT_EQ(generic.drawn, one.drawn) << where << ", generic";
          }
        }
      }
    }
  }
}

// The sequential stop ends early where p is clearly large, and leaves an
// extreme statistic to all B permutations; with B below h nothing stops.
TEST(PermutationReference, SequentialStop) {
  const std::vector<long double> tied = poissonCounts(3000, 9);
  const extendedvektor series = seriesOf(tied);
  const PermutationResult stopped =
      permutationTest(series, 3, 1000, settingsOf(9999, 1, 50), platform::silentObserver());
  const PermutationResult full =
      permutationTest(series, 3, 1000, settingsOf(9999, 1, 0), platform::silentObserver());
  ASSERT_GT(full.p, 0.3) << "an ordinary statistic for this check";
  EXPECT_LT(stopped.drawn, 2000);
  // Each tail that reached h = 50 after L permutations has p = 50 / L,
  // at most 1.
  EXPECT_GT(stopped.p, 0.2);
  EXPECT_LE(stopped.p, 1.0);

  std::vector<long double> rising(3000);
  std::iota(rising.begin(), rising.end(), 1.0L);
  rising[7] = rising[8];  // a tie, so the permutations are shuffled
  const PermutationResult extreme = permutationTest(
      seriesOf(rising), 3, 1000, settingsOf(999, 1, 50), platform::silentObserver());
  EXPECT_EQ(extreme.drawn, 999);
  EXPECT_EQ(extreme.p, 2.0 / 1000.0);

  const PermutationResult few =
      permutationTest(series, 3, 1000, settingsOf(40, 1, 50), platform::silentObserver());
  const PermutationResult fewFull =
      permutationTest(series, 3, 1000, settingsOf(40, 1, 0), platform::silentObserver());
  EXPECT_EQ(few.drawn, 40);
  EXPECT_EQ(few.p, fewFull.p);
}

// Progress counts the permutations from the given base; a request to stop
// ends the permutations with RunCancelled.
TEST(PermutationReference, ProgressAndCancel) {
  struct Watcher : platform::RunObserver {
    std::int64_t last = 0;
    std::int64_t cancelAfter = -1;
    void progress(std::int64_t done) override { last = done; }
    bool cancelRequested() const override { return cancelAfter >= 0 && last >= cancelAfter; }
  };
  const extendedvektor series = seriesOf(poissonCounts(3000, 2));
  Watcher watcher;
  const PermutationResult result =
      permutationTest(series, 3, 1000, settingsOf(500, 1, 0), watcher, 1000);
  EXPECT_EQ(result.drawn, 500);
  EXPECT_EQ(watcher.last, 1500);
  Watcher stopper;
  stopper.cancelAfter = 1;
  EXPECT_THROW(permutationTest(series, 3, 1000, settingsOf(50000, 1, 0), stopper),
               platform::RunCancelled);
  EXPECT_LT(stopper.last, 50000);
}

TEST(PermutationReference, SumOfSquaredCounts) {
  const ClassCounts counts = {{1, 3}, {2, 0}, {3, 4}};
  EXPECT_EQ(sumOfSquaredCounts(counts), 25u);
}

// The largest r with P(X <= r) <= tail and the smallest with
// P(X >= r) <= tail, for X binomial(n, p): outside [low, high] lies less
// than 2 tail of the distribution.
std::pair<int, int> binomialBounds(int n, double p, double tail) {
  std::vector<double> pmf(static_cast<std::size_t>(n) + 1);
  for (int r = 0; r <= n; ++r)
    pmf[static_cast<std::size_t>(r)] =
        std::exp(std::lgamma(n + 1.0) - std::lgamma(r + 1.0) - std::lgamma(n - r + 1.0) +
                 r * std::log(p) + (n - r) * std::log1p(-p));
  int low = 0;
  double cumulative = 0;
  while (cumulative + pmf[static_cast<std::size_t>(low)] <= tail)
    cumulative += pmf[static_cast<std::size_t>(low++)];
  int high = n;
  cumulative = 0;
  while (cumulative + pmf[static_cast<std::size_t>(high)] <= tail)
    cumulative += pmf[static_cast<std::size_t>(high--)];
  return {low, high};
}

// The size of the verdict p < 0.05 over independent series: tied counts,
// values rounded to one decimal, and series too short for the chi-square
// approximation. For a valid test the rejections of 400 series are
// binomial(400, at most 0.05); the check fails with probability below
// 0.002 for a test of size exactly 0.05, and catches a size of 0.1. Under
// the sanitizers, which look for faults in the same code and not at the
// rate, the first 100 series are drawn (the bounds widen to match), as the
// permutations take several times as long there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSizeSeries = 100;
#else
constexpr int kSizeSeries = 400;
#endif

TEST(PermutationSize, IndependentSeriesAreRejectedAtTheNominalRate) {
  struct Case {
    const char* why;
    std::int32_t t;
    std::size_t values;
    std::function<long double(std::mt19937_64&)> draw;
  };
  std::poisson_distribution<int> poisson(2.0);
  std::normal_distribution<double> normal;
  const Case cases[] = {
      {"Poisson counts, t = 3", 3, 2000, [&](std::mt19937_64& r) { return poisson(r); }},
      {"rounded to one decimal, t = 4", 4, 2000,
       [&](std::mt19937_64& r) { return std::round(normal(r) * 10.0) / 10.0; }},
      {"1100 values, t = 6", 6, 1100, [&](std::mt19937_64& r) { return normal(r); }},
  };
  const int series = kSizeSeries;
  const auto [low, high] = binomialBounds(series, 0.05, 0.001);
  for (const Case& c : cases) {
    std::mt19937_64 random(2024);
    int rejected = 0;
    for (int i = 0; i < series; ++i) {
      std::vector<long double> values(c.values);
      for (long double& v : values) v = c.draw(random);
      const auto k = static_cast<std::int32_t>(c.values) / c.t;
      const PermutationResult result = permutationTest(
          seriesOf(values), c.t, k, settingsOf(999, static_cast<std::uint64_t>(i), 50, 2),
          platform::silentObserver());
      rejected += result.p < 0.05;
    }
    EXPECT_GE(rejected, low) << c.why;
    EXPECT_LE(rejected, high) << c.why;
  }
}

}  // namespace
}  // namespace patterntest
