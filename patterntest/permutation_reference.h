// The permutation reference of a test. If the values of a series are
// independent and identically distributed, every order of the k t values a
// test uses is equally likely, whatever their distribution, ties and all.
// The chi-square statistic of the observed order is therefore compared with
// the statistics of B random orders of the same values (a Monte Carlo
// permutation test): p counts the permuted statistics at least as extreme,
// with one added to numerator and denominator, so that it is a valid p-value
// for any B. It holds for data with equal values, for which the t! classes
// are not equally likely even under independence (an equal neighbour counts
// as a rise), and for few vectors, where the chi-square approximation is
// coarse.
//
// The statistic S = sum (c - e)^2 / e with e = k/t! equals
// (t!/k) sum c^2 - k, an increasing function of the sum of squared counts:
// the permutations are compared on that integer, exactly, so that equal
// statistics count as equal.
//
// Each permutation's random numbers come from its own generator, seeded
// from the run's seed and the permutation's index, so the result depends on
// (seed, B) alone, not on how many threads draw them.
#pragma once

#include <cstdint>

#include "patterntest/classification.h"
#include "platform/run_observer.h"
#include "platform/types.h"

namespace patterntest {

// B when the user names none, and the most the programs take.
inline constexpr std::int64_t kDefaultPermutations = 9999;
inline constexpr std::int64_t kMostPermutations = 100000000;

// Each tail stops when this many permuted statistics have reached the
// observed one (a sequential stop, see PermutationSettings::stopAt).
inline constexpr std::int64_t kSequentialStop = 50;

struct PermutationSettings {
  std::int64_t permutations = kDefaultPermutations;  // B, the most that are drawn
  std::uint64_t seed = 0;
  int threads = 1;  // 1 or 2 cores; the result is the same
  // h of Besag and Clifford's sequential stop: a tail whose count of
  // permuted statistics at least as extreme reaches h after L permutations
  // gets p = h / L; a tail that stays below h gets (g + 1) / (B + 1). Each
  // is a valid p-value; the permutations end once both tails are settled.
  // 0: always all B.
  std::int64_t stopAt = kSequentialStop;
  // How the permutations of tied values are drawn. fastest: values with
  // few distinct values class by class (see permutation_draws.h), with
  // AVX-512 where the machine has it, other tied values shuffled. generic:
  // the same draws and the same result without vector instructions.
  // shuffle: every tied series shuffled, which draws other orders. The
  // last two are for tests and the benchmark.
  enum class TiedDraws { fastest, generic, shuffle };
  TiedDraws tiedDraws = TiedDraws::fastest;
};

struct PermutationResult {
  double p = 1.0;          // two-sided: min(1, 2 min(pUpper, pLower))
  double pUpper = 1.0;     // permuted statistics at least as large
  double pLower = 1.0;     // permuted statistics at most as large
  std::int64_t drawn = 0;  // permutations drawn, B or fewer after a sequential stop
  // The values hold equal values, so orders of them were drawn (class by
  // class where there are few distinct values, else shuffled); otherwise
  // the class counts were drawn from the multinomial distribution that is
  // exactly theirs under permutation.
  bool tied = false;
};

// The sum of the squared class counts, the statistic on which permutations
// are compared.
std::uint64_t sumOfSquaredCounts(const ClassCounts& classCounts);

// The permutation test of the k vectors of length t (2..9) at the start of
// `series` (values from index 1, finite). Reports progress as
// progressBase + permutations drawn; ends with RunCancelled between batches
// of permutations when the observer asks for it.
PermutationResult permutationTest(const extendedvektor& series, std::int32_t t, std::int32_t k,
                                  const PermutationSettings& settings,
                                  platform::RunObserver& observer, std::int64_t progressBase = 0);

// Whether two of the values at indices 1..count of `series` are equal.
bool hasEqualValues(const extendedvektor& series, std::int64_t count);

// The seed of permutation `index` of a test seeded with `seed`.
std::uint64_t permutationSeed(std::uint64_t seed, std::int64_t index);

}  // namespace patterntest
