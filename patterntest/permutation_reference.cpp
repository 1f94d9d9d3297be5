#include "patterntest/permutation_reference.h"

#include <algorithm>
#include <boost/random/binomial_distribution.hpp>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "patterntest/permutation_draws.h"
#include "platform/uniform_generator.h"

namespace patterntest {

namespace {

using draws::BoundedDraws;
using draws::mix;

// The place of a vector's rank pattern in the t! patterns, as its Lehmer
// code: digit i counts the later values smaller than value i. An equal later
// value is not smaller, so equal values rank in the order of their positions,
// as in the classification; the code is a one-to-one relabelling of its
// class numbers, which leaves the sum of squared counts unchanged.
template <typename Value>
std::uint32_t lehmerCode(const Value* values, int t) {
  std::uint32_t code = 0;
#pragma GCC unroll 9
  for (int i = 0; i + 1 < t; ++i) {
    std::uint32_t smaller = 0;
#pragma GCC unroll 9
    for (int j = i + 1; j < t; ++j) smaller += values[j] < values[i];
    code = code * static_cast<std::uint32_t>(t - i) + smaller;
  }
  return code;
}

// Class counts with their sum of squares kept as they grow. With far fewer
// vectors than classes (t = 9 has 362 880) only the classes met are
// cleared for the next permutation.
class Counts {
 public:
  Counts(std::uint32_t classes, std::int64_t vectors)
      : counts_(classes, 0), sparse_(vectors < std::int64_t{classes} / 8) {
    if (sparse_) met_.reserve(static_cast<std::size_t>(vectors));
  }

  void add(std::uint32_t code) {
    sumOfSquares_ += 2 * std::uint64_t{counts_[code]} + 1;
    ++counts_[code];
    if (sparse_) met_.push_back(code);
  }
  std::uint64_t sumOfSquares() const { return sumOfSquares_; }
  // Dense counts (every class's count is cleared for the next permutation)
  // can be kept by a caller through its own pointer and sum.
  bool dense() const { return !sparse_; }
  std::uint32_t* data() { return counts_.data(); }
  void setSumOfSquares(std::uint64_t sum) { sumOfSquares_ = sum; }
  void clear() {
    if (sparse_) {
      for (const std::uint32_t code : met_) counts_[code] = 0;
      met_.clear();
    } else {
      std::fill(counts_.begin(), counts_.end(), 0u);
    }
    sumOfSquares_ = 0;
  }

 private:
  std::vector<std::uint32_t> counts_;
  bool sparse_;
  std::vector<std::uint32_t> met_;  // the codes added, when sparse
  std::uint64_t sumOfSquares_ = 0;
};

template <typename Value>
std::uint64_t observedSumOfSquares(const Value* values, std::int64_t k, int t,
                                   std::uint32_t classes) {
  Counts counts(classes, k);
  for (std::int64_t j = 0; j < k; ++j) counts.add(lehmerCode(values + j * t, t));
  return counts.sumOfSquares();
}

// The values reduced to their order: key i counts the distinct values below
// value i, so equal values share a key. The smallest key type that holds
// them keeps the shuffled array small.
using Keys =
    std::variant<std::vector<std::uint8_t>, std::vector<std::uint16_t>, std::vector<std::uint32_t>>;

template <typename Key>
Keys keysOf(const long double* values, std::size_t n, const std::vector<long double>& distinct) {
  std::vector<Key> keys(n);
  for (std::size_t i = 0; i < n; ++i)
    keys[i] = static_cast<Key>(std::lower_bound(distinct.begin(), distinct.end(), values[i]) -
                               distinct.begin());
  return keys;
}

// One permutation of tied values: a forward Fisher-Yates shuffle of the
// keys, each vector classified as soon as its t places are drawn. The
// vector length is a template argument, so that its loops unroll.
//
// The generator and, for dense counts, the counts' pointer and sum are
// local copies while the keys are shuffled: a store of a one-byte key may
// alias any object, so fields reached through references would be
// reloaded from memory after every swap. The draws are the same either way.
template <int t, typename Key>
std::uint64_t shuffledSumOfSquares(const std::vector<Key>& keys, std::vector<Key>& work,
                                   Counts& counts, BoundedDraws& draws) {
  const std::size_t n = keys.size();
  std::memcpy(work.data(), keys.data(), n * sizeof(Key));
  Key* const a = work.data();
  BoundedDraws local = draws;
  counts.clear();
  if (counts.dense()) {
    std::uint32_t* const count = counts.data();
    std::uint64_t sumOfSquares = 0;
    for (std::size_t start = 0; start < n; start += t) {
#pragma GCC unroll 9
      for (std::size_t i = start; i < start + t; ++i) {
        const std::size_t j = i + local.below(static_cast<std::uint32_t>(n - i));
        std::swap(a[i], a[j]);
      }
      const std::uint32_t code = lehmerCode(a + start, t);
      sumOfSquares += 2 * std::uint64_t{count[code]} + 1;
      ++count[code];
    }
    counts.setSumOfSquares(sumOfSquares);
  } else {
    for (std::size_t start = 0; start < n; start += t) {
      for (std::size_t i = start; i < start + t; ++i) {
        const std::size_t j = i + local.below(static_cast<std::uint32_t>(n - i));
        std::swap(a[i], a[j]);
      }
      counts.add(lehmerCode(a + start, t));
    }
  }
  draws = local;
  return counts.sumOfSquares();
}

template <typename Key>
std::uint64_t shuffledSumOfSquares(const std::vector<Key>& keys, std::vector<Key>& work, int t,
                                   Counts& counts, BoundedDraws& draws) {
  switch (t) {
    case 2:
      return shuffledSumOfSquares<2>(keys, work, counts, draws);
    case 3:
      return shuffledSumOfSquares<3>(keys, work, counts, draws);
    case 4:
      return shuffledSumOfSquares<4>(keys, work, counts, draws);
    case 5:
      return shuffledSumOfSquares<5>(keys, work, counts, draws);
    case 6:
      return shuffledSumOfSquares<6>(keys, work, counts, draws);
    case 7:
      return shuffledSumOfSquares<7>(keys, work, counts, draws);
    case 8:
      return shuffledSumOfSquares<8>(keys, work, counts, draws);
    default:
      return shuffledSumOfSquares<9>(keys, work, counts, draws);
  }
}

// One permutation of a class sequence (see draws::ClassSequence) by the
// generic code, one place after the other. The bounds are held in a
// fixed row of kMostClasses, the unused entries at the largest word: a
// draw is always below them, so they never add to the class and only
// count down, which keeps the row's loop of fixed length (the compiler
// does it with vector instructions) and the class the same. `histogram`
// (t! counts) is working memory.
template <int t>
std::uint64_t classSequenceSum(const draws::ClassSequence& sequence, std::uint64_t seed,
                               std::int64_t b, std::uint32_t* histogram) {
  constexpr std::size_t kRow = draws::kMostClasses;
  std::uint32_t bound[kRow];
  std::fill_n(bound, kRow, std::numeric_limits<std::uint32_t>::max());
  std::copy(sequence.bounds.begin(), sequence.bounds.end(), bound);
  std::fill_n(histogram, sequence.patterns, 0u);
  const std::uint64_t permutation = permutationSeed(seed, b);
  BoundedDraws words(permutation);
  std::optional<BoundedDraws> redraws;
  std::uint32_t left = sequence.length;
  for (std::uint32_t start = 0; start < sequence.length; start += t) {
    std::uint32_t classes[static_cast<std::size_t>(t)];
    for (int j = 0; j < t; ++j, --left) {
      const std::uint64_t product = std::uint64_t{words.next32()} * left;
      auto u = static_cast<std::uint32_t>(product >> 32);
      const auto low = static_cast<std::uint32_t>(product);
      if (low < left && low < (0u - left) % left) {
        if (!redraws) redraws.emplace(draws::redrawSeed(permutation));
        u = redraws->below(left);
      }
      std::uint32_t c = 0;
      for (std::size_t v = 0; v < kRow; ++v) {
        const std::uint32_t above = u < bound[v] ? 1u : 0u;
        bound[v] -= above;
        c += 1u - above;
      }
      classes[j] = c;
    }
    ++histogram[lehmerCode(classes, t)];
  }
  std::uint64_t sum = 0;
  for (std::uint32_t p = 0; p < sequence.patterns; ++p)
    sum += std::uint64_t{histogram[p]} * histogram[p];
  return sum;
}

// With all values distinct a random order of them is a random split into
// vectors followed by a random order within each vector, the orders
// independent and uniform over the t! patterns: the class counts of a
// permutation are exactly multinomial(k; 1/t!, ..., 1/t!). They are drawn as
// such, as k uniform classes, or, where that takes fewer draws, class by
// class as binomials of the vectors left.
class MultinomialDraws {
 public:
  MultinomialDraws(std::int64_t k, std::uint32_t classes)
      : k_(k), classes_(classes), byBinomials_(binomialsAreCheaper(k, classes)) {
    if (!byBinomials_) counts_.emplace(classes, k);
  }

  // About how many draws and steps a binomial costs against a uniform class.
  static constexpr std::int64_t kBinomialCost = 64;
  static bool binomialsAreCheaper(std::int64_t k, std::uint32_t classes) {
    return std::int64_t{classes} * kBinomialCost < k;
  }

  std::uint64_t sumOfSquares(BoundedDraws& draws) {
    if (byBinomials_) {
      std::uint64_t sum = 0;
      std::int64_t left = k_;
      for (std::uint32_t r = 0; r + 1 < classes_ && left > 0; ++r) {
        // Class r takes each of the vectors left with probability
        // 1 / (classes left).
        boost::random::binomial_distribution<std::int64_t, double> binomial(
            left, 1.0 / static_cast<double>(classes_ - r));
        const std::int64_t c = binomial(draws);
        sum += static_cast<std::uint64_t>(c * c);
        left -= c;
      }
      return sum + static_cast<std::uint64_t>(left * left);
    }
    counts_->clear();
    for (std::int64_t j = 0; j < k_; ++j) counts_->add(draws.below(classes_));
    return counts_->sumOfSquares();
  }

 private:
  std::int64_t k_;
  std::uint32_t classes_;
  bool byBinomials_;
  std::optional<Counts> counts_;
};

// What the permutations of one test share: the observed statistic and the
// means of drawing a permuted one.
struct Reference {
  std::int32_t t = 0;
  std::int64_t k = 0;
  std::uint32_t classes = 0;
  std::uint64_t observed = 0;  // sum of squared counts of the series' own order
  bool tied = false;
  // Tied values with few distinct values: their class sequence; other tied
  // values: their keys, shuffled.
  std::optional<draws::ClassSequence> sequence;
  Keys keys;
};

Reference referenceOf(const extendedvektor& series, std::int32_t t, std::int32_t k,
                      bool classSequences) {
  Reference reference;
  reference.t = t;
  reference.k = k;
  reference.classes = static_cast<std::uint32_t>(factorial(t));
  const std::size_t n = static_cast<std::size_t>(k) * static_cast<std::size_t>(t);
  const long double* values = series.data() + 1;
  reference.observed = observedSumOfSquares(values, k, t, reference.classes);

  std::vector<long double> distinct(values, values + n);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  reference.tied = distinct.size() < n;
  if (!reference.tied) return reference;
  if (classSequences && distinct.size() <= draws::kMostClasses && t <= draws::kLongestVectors &&
      n <= std::numeric_limits<std::uint32_t>::max()) {
    draws::ClassSequence& sequence = reference.sequence.emplace();
    sequence.t = t;
    sequence.patterns = reference.classes;
    sequence.length = static_cast<std::uint32_t>(n);
    std::vector<std::uint32_t> perClass(distinct.size(), 0);
    for (std::size_t i = 0; i < n; ++i)
      ++perClass[static_cast<std::size_t>(
          std::lower_bound(distinct.begin(), distinct.end(), values[i]) - distinct.begin())];
    std::uint32_t below = 0;
    for (std::size_t c = 0; c + 1 < distinct.size(); ++c)
      sequence.bounds.push_back(below += perClass[c]);
    return reference;
  }
  if (distinct.size() <= 0x100)
    reference.keys = keysOf<std::uint8_t>(values, n, distinct);
  else if (distinct.size() <= 0x10000)
    reference.keys = keysOf<std::uint16_t>(values, n, distinct);
  else
    reference.keys = keysOf<std::uint32_t>(values, n, distinct);
  return reference;
}

// Draws permutations first .. last - 1 and marks for each whether its
// statistic reaches the observed one from above (bit 0) or from below
// (bit 1). One drawer per thread, with its own working memory.
class Drawer {
 public:
  Drawer(const Reference& reference, std::uint64_t seed, bool vectorInstructions)
      : reference_(reference), seed_(seed) {
    if (reference.sequence) {
      vector_ = vectorInstructions && draws::machineHasAvx512();
      histogram_.resize(std::size_t{reference.classes} *
                        static_cast<std::size_t>(vector_ ? draws::kLanes : 1));
    } else if (reference.tied) {
      std::visit([this](const auto& keys) { work_.emplace<std::decay_t<decltype(keys)>>(keys); },
                 reference.keys);
      counts_.emplace(reference.classes, reference.k);
    } else {
      multinomial_.emplace(reference.k, reference.classes);
    }
  }

  void draw(std::int64_t first, std::int64_t last, std::uint8_t* marks) {
    if (reference_.sequence) {
      sums_.resize(static_cast<std::size_t>(last - first));
      if (vector_)
        draws::classSequenceSumsAvx512(*reference_.sequence, seed_, first, last - first,
                                       histogram_.data(), sums_.data());
      else
        draws::classSequenceSumsGeneric(*reference_.sequence, seed_, first, last - first,
                                        histogram_.data(), sums_.data());
      for (std::int64_t b = first; b < last; ++b)
        mark(sums_[static_cast<std::size_t>(b - first)], marks[b - first]);
      return;
    }
    for (std::int64_t b = first; b < last; ++b) {
      BoundedDraws draws(permutationSeed(seed_, b));
      mark(statistic(draws), marks[b - first]);
    }
  }

 private:
  void mark(std::uint64_t s, std::uint8_t& to) const {
    to = static_cast<std::uint8_t>((s >= reference_.observed ? 1 : 0) |
                                   (s <= reference_.observed ? 2 : 0));
  }

  std::uint64_t statistic(BoundedDraws& draws) {
    if (!reference_.tied) return multinomial_->sumOfSquares(draws);
    return std::visit(
        [&](const auto& keys) {
          auto& work = std::get<std::decay_t<decltype(keys)>>(work_);
          return shuffledSumOfSquares(keys, work, reference_.t, *counts_, draws);
        },
        reference_.keys);
  }

  const Reference& reference_;
  std::uint64_t seed_;
  Keys work_;
  std::optional<Counts> counts_;
  std::optional<MultinomialDraws> multinomial_;
  // Class sequences: whether the vector kernel draws them, and working
  // memory.
  bool vector_ = false;
  std::vector<std::uint32_t> histogram_;
  std::vector<std::uint64_t> sums_;
};

// How many permutations a batch holds at most: about 2^24 elementary steps,
// a small fraction of a second, so that a request to stop is met soon.
std::int64_t largestBatch(const Reference& reference) {
  std::int64_t steps = reference.k * reference.t;
  if (reference.sequence) {
    // The vector kernel places the values of 16 permutations a step: a
    // place counts as an eighth of a shuffle's step. Batches are whole
    // groups of lanes for each of two threads.
    const std::int64_t groups = 2 * draws::kLanes;
    const std::int64_t most = (std::int64_t{1} << 24) / std::max<std::int64_t>(steps / 8, 1);
    return std::clamp<std::int64_t>(most / groups * groups, groups, 4096);
  }
  if (!reference.tied)
    steps = MultinomialDraws::binomialsAreCheaper(reference.k, reference.classes)
                ? std::int64_t{reference.classes} * MultinomialDraws::kBinomialCost
                : reference.k;
  return std::clamp<std::int64_t>((std::int64_t{1} << 24) / std::max<std::int64_t>(steps, 1), 2,
                                  4096);
}

// One tail's count of permuted statistics at least as extreme, and where it
// reached the sequential stop.
struct Tail {
  std::int64_t count = 0;
  std::int64_t settledAt = 0;  // permutations drawn when count reached h; 0: not yet

  void add(bool extreme, std::int64_t drawn, std::int64_t h) {
    if (settledAt != 0 || !extreme) return;
    if (++count == h) settledAt = drawn;
  }
  double p(std::int64_t h, std::int64_t permutations) const {
    if (settledAt != 0) return static_cast<double>(h) / static_cast<double>(settledAt);
    return static_cast<double>(count + 1) / static_cast<double>(permutations + 1);
  }
};

// Draws the permutations from `begin` to `end` into `marks` (marks[0] for
// `begin`); with a second drawer, the upper half on a thread of its own,
// the halves split at a multiple of `groups` permutations (the lanes of a
// vector kernel).
void drawBatch(Drawer& first, std::optional<Drawer>& second, std::int64_t begin, std::int64_t end,
               std::int64_t groups, std::uint8_t* marks) {
  const std::int64_t count = end - begin;
  const std::int64_t half = (count / 2 + groups - 1) / groups * groups;
  if (!second || half <= 0 || half >= count) {
    first.draw(begin, end, marks);
    return;
  }
  const std::int64_t middle = begin + half;
  std::exception_ptr failure;
  std::thread other([&] {
    try {
      second->draw(middle, end, marks + (middle - begin));
    } catch (...) {
      failure = std::current_exception();
    }
  });
  try {
    first.draw(begin, middle, marks);
  } catch (...) {
    other.join();
    throw;
  }
  other.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

namespace draws {

void classSequenceSumsGeneric(const ClassSequence& sequence, std::uint64_t seed, std::int64_t first,
                              std::int64_t count, std::uint32_t* histogram, std::uint64_t* sums) {
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t b = first + i;
    switch (sequence.t) {
      case 2:
        sums[i] = classSequenceSum<2>(sequence, seed, b, histogram);
        break;
      case 3:
        sums[i] = classSequenceSum<3>(sequence, seed, b, histogram);
        break;
      case 4:
        sums[i] = classSequenceSum<4>(sequence, seed, b, histogram);
        break;
      case 5:
        sums[i] = classSequenceSum<5>(sequence, seed, b, histogram);
        break;
      default:
        sums[i] = classSequenceSum<6>(sequence, seed, b, histogram);
        break;
    }
  }
}

bool machineHasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

}  // namespace draws

std::uint64_t sumOfSquaredCounts(const ClassCounts& classCounts) {
  std::uint64_t sum = 0;
  for (const ClassCountRow& row : classCounts) {
    const auto c = static_cast<std::uint64_t>(row[1]);
    sum += c * c;
  }
  return sum;
}

bool hasEqualValues(const extendedvektor& series, std::int64_t count) {
  std::vector<long double> sorted(series.begin() + 1, series.begin() + 1 + count);
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

std::uint64_t permutationSeed(std::uint64_t seed, std::int64_t index) {
  return mix(mix(seed) + static_cast<std::uint64_t>(index));
}

PermutationResult permutationTest(const extendedvektor& series, std::int32_t t, std::int32_t k,
                                  const PermutationSettings& settings,
                                  platform::RunObserver& observer, std::int64_t progressBase) {
  using TiedDraws = PermutationSettings::TiedDraws;
  const Reference reference = referenceOf(series, t, k, settings.tiedDraws != TiedDraws::shuffle);
  const bool vectorInstructions = settings.tiedDraws == TiedDraws::fastest;
  const std::int64_t permutations = std::max<std::int64_t>(settings.permutations, 0);
  const std::int64_t h = settings.stopAt;
  const bool twoThreads = settings.threads > 1 && std::thread::hardware_concurrency() > 1;

  Drawer first(reference, settings.seed, vectorInstructions);
  std::optional<Drawer> second;
  if (twoThreads) second.emplace(reference, settings.seed, vectorInstructions);

  const std::int64_t largest = largestBatch(reference);
  const std::int64_t groups = reference.sequence ? draws::kLanes : 1;
  std::int64_t batch = std::min<std::int64_t>(largest, 2 * std::max<std::int64_t>(h, 16));
  batch = (batch + 2 * groups - 1) / (2 * groups) * (2 * groups);
  std::vector<std::uint8_t> marks(static_cast<std::size_t>(std::min(largest, permutations)));

  PermutationResult result;
  result.tied = reference.tied;
  Tail upper, lower;
  std::int64_t drawn = 0;
  bool settled = false;
  while (drawn < permutations && !settled) {
    platform::stopIfCancelled(observer);
    const std::int64_t end = std::min(permutations, drawn + batch);
    drawBatch(first, second, drawn, end, groups, marks.data());
    // The marks are read in the order of the permutations' indices, so the
    // stop falls on the same permutation however the batch was shared.
    for (std::int64_t b = drawn; b < end; ++b) {
      const std::uint8_t mark = marks[static_cast<std::size_t>(b - drawn)];
      upper.add((mark & 1) != 0, b + 1, h);
      lower.add((mark & 2) != 0, b + 1, h);
      if (h > 0 && upper.settledAt != 0 && lower.settledAt != 0) {
        settled = true;
        result.drawn = b + 1;
        break;
      }
    }
    if (!settled) result.drawn = end;
    drawn = end;
    observer.progress(progressBase + drawn);
    batch = std::min(largest, 2 * batch);
  }
  result.pUpper = upper.p(h, permutations);
  result.pLower = lower.p(h, permutations);
  result.p = std::min(1.0, 2.0 * std::min(result.pUpper, result.pLower));
  return result;
}

}  // namespace patterntest
