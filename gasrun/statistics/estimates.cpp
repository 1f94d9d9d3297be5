#include "gasrun/statistics/estimates.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/large_pages.h"

namespace gasrun {

long double estimateLambda(const extendedvektor& series, std::int32_t K) {
  long double s = 0.0L;
  for (std::int32_t i = 1; i <= K; ++i) s = s + series[static_cast<std::size_t>(i)];
  return 1.0L / (s / static_cast<long double>(K));
}

long double maxInterval(const extendedvektor& series, std::int32_t K) {
  long double m = series[1];
  for (std::int32_t i = 2; i <= K; ++i)
    if (series[static_cast<std::size_t>(i)] > m) m = series[static_cast<std::size_t>(i)];
  return m;
}

long double normalDensity(long double x, long double mu, long double sigma) {
  const long double c = 1.0L / (sigma * std::sqrt(twoPi));
  const long double a = -1.0L / (sigma * sigma * 2.0L);
  const long double d = x - mu;
  return c * std::exp(a * (d * d));
}

namespace {
long double bandwidthOf(const extendedvektor& intervals, std::int32_t K) {
  const long double lambda = estimateLambda(intervals, K);
  return (1.0L / lambda) / std::exp(0.4L * std::log(static_cast<long double>(K)));
}
}  // namespace

long double kernelDensity(const extendedvektor& intervals, std::int32_t K, long double x) {
  const long double h = bandwidthOf(intervals, K);
  long double s = 0.0L;
  for (std::int32_t i = 1; i <= K; ++i)
    s = normalDensity(x, intervals[static_cast<std::size_t>(i)], h) + s;
  return (1.0L / static_cast<long double>(K)) * s;
}

// The screen. exp(y) of an extended real is exactly 0 for y below about
// -11399.5 (half the smallest denormal, e^-11399.5, rounds to 0); a term
// with y = a d^2 <= -11600 is therefore exactly 0, and adding it leaves the
// sum unchanged (s + 0 = s, also for s = 0). With a = -1 / (2 h^2), such a
// term has d^2 >= 23200 h^2. The screen compares d^2, formed in double from
// the intervals and x rounded to double, with 23200 h^2 * 1.01: the double
// d differs from the extended one by at most about 1e-16 (|x| + |mu|), and
// since |x|, |mu| stay below a few hundred d whenever d is near the limit,
// its relative error is below 1e-12, far inside the 1 per cent margin. Every
// term the screen lets through is computed exactly as normalDensity does.
//
// Once the sum s is positive, a smaller term leaves it unchanged as well:
// with s in [2^e, 2^(e+1)), a term below 2^(e-64), half the spacing of the
// extended reals there, rounds away (s + t = s), and the sum only grows, so
// the bound holds for the rest of the sum. A term is at most
// c exp(-d^2 / (2 h^2)) times a few roundings, with c below 2^g; it is
// below 2^(e-64) once d^2 >= 2 h^2 ((g - e + 64) ln 2 + 1), the 1 covering
// the roundings and exp's error many times over. The screen compares with
// that times 1.01, the margin of the double d as above: the limit is at
// least about 2 h^2 (44 - ln K) since s is at most K c, so d is at least
// some 7 h there, while |x| and the intervals stay below 1e12 h, which
// bounds the double d's error by 5e-4 h. Near the middle of the
// distribution this keeps a term out beyond some 8 h instead of 150 h.
namespace {
constexpr double kZeroExponent = 11600.0;
constexpr std::int32_t kBlock = 64;
}  // namespace

KernelDensity::KernelDensity(const extendedvektor& intervals, std::int32_t K)
    : intervals_(intervals), K_(K), h_(bandwidthOf(intervals, K)) {
  c_ = 1.0L / (h_ * std::sqrt(twoPi));
  a_ = -1.0L / (h_ * h_ * 2.0L);
  kernelExponent_ = std::ilogb(c_) + 1;
  const long double limit = 2.0L * kZeroExponent * h_ * h_ * 1.01L;
  // The screen needs every quantity well inside the double range.
  bool representable = K >= 1 && std::isfinite(limit) && limit > 1e-280L && limit < 1e280L;
  for (std::int32_t i = 1; representable && i <= K; ++i) {
    const long double v = std::fabs(intervals[static_cast<std::size_t>(i)]);
    representable = v < 1e12L * h_;
  }
  if (!representable) return;
  screened_ = true;
  screenLimit_ = static_cast<double>(limit);
  platform::assignOnLargePages(coarse_, static_cast<std::size_t>(K) + 1, 0.0);
  for (std::int32_t i = 1; i <= K; ++i)
    coarse_[static_cast<std::size_t>(i)] =
        static_cast<double>(intervals[static_cast<std::size_t>(i)]);
  groupByValue();
}

// The buckets. Where the sum has grown, only the intervals within some 11
// bandwidths of the point can count (the limit above); with the intervals
// grouped by value, a point finds them among a few buckets instead of
// screening the whole series. Buckets are a bandwidth wide, or wider where
// that would make more than 2^20 of them. The bucket of a value,
// floor((v - origin) * scale) in double, cannot decrease as v grows: every
// step rounds monotonically. All values here lie within 1e12 bandwidths of
// 0, which keeps every quantity far inside the double range.
void KernelDensity::groupByValue() {
  double low = coarse_[1], high = coarse_[1];
  for (std::int32_t i = 2; i <= K_; ++i) {
    low = std::min(low, coarse_[static_cast<std::size_t>(i)]);
    high = std::max(high, coarse_[static_cast<std::size_t>(i)]);
  }
  const double width = std::max(static_cast<double>(h_), (high - low) / 0x1p20);
  bucketOrigin_ = low;
  bucketScale_ = 1.0 / width;
  lastBucket_ = std::floor((high - low) * bucketScale_);  // at most about 2^20
  const auto buckets = static_cast<std::size_t>(lastBucket_) + 1;
  bucketStart_.assign(buckets + 1, 0);
  for (std::int32_t i = 1; i <= K_; ++i)
    ++bucketStart_[static_cast<std::size_t>(bucketOf(coarse_[static_cast<std::size_t>(i)])) + 1];
  for (std::size_t b = 0; b < buckets; ++b) bucketStart_[b + 1] += bucketStart_[b];
  platform::assignOnLargePages(byBucket_, static_cast<std::size_t>(K_), 0);
  std::vector<std::int32_t> next(bucketStart_.begin(), bucketStart_.end() - 1);
  for (std::int32_t i = 1; i <= K_; ++i) {
    const auto b = static_cast<std::size_t>(bucketOf(coarse_[static_cast<std::size_t>(i)]));
    byBucket_[static_cast<std::size_t>(next[b]++)] = i;
  }
}

std::int32_t KernelDensity::bucketOf(double v) const {
  const double b = std::floor((v - bucketOrigin_) * bucketScale_);
  if (!(b > 0)) return 0;
  return static_cast<std::int32_t>(std::min(b, lastBucket_));
}

// A value v whose double square distance fl(fl(xd - v)^2) is at most the
// limit is within sqrt(limit) / (1 - u)^1.5 of xd, so within r below; xd - r
// and xd + r are off by far less than a bucket, which the bucket added on
// either side covers.
bool KernelDensity::markNear(double xd, double limit, std::int32_t first,
                             std::vector<std::uint64_t>& marks) const {
  if (!(limit >= 0)) return false;
  const double r = std::sqrt(limit) * 1.01;
  const std::int32_t from = std::max(0, bucketOf(xd - r) - 1);
  const std::int32_t to = std::min(static_cast<std::int32_t>(lastBucket_), bucketOf(xd + r) + 1);
  const std::int32_t begin = bucketStart_[static_cast<std::size_t>(from)];
  const std::int32_t end = bucketStart_[static_cast<std::size_t>(to) + 1];
  // Marking and visiting costs some ten screens an interval: worth it when
  // they are a small part of what is left.
  if (end - begin > (K_ - first + 1) / 16) return false;
  const std::size_t words = static_cast<std::size_t>(K_) / 64 + 1;
  if (marks.size() != words) marks.assign(words, 0);
  for (std::int32_t k = begin; k < end; ++k) {
    const std::int32_t i = byBucket_[static_cast<std::size_t>(k)];
    if (i >= first) marks[static_cast<std::size_t>(i - 1) / 64] |= 1ULL << ((i - 1) % 64);
  }
  return true;
}

namespace {
// flags[j] = 1 where (x - values[j])^2 may be within the limit.
__attribute__((target_clones("avx2", "default"))) void screenBlock(const double* values, int n,
                                                                   double x, double limit,
                                                                   unsigned char* flags) {
  for (int j = 0; j < n; ++j) {
    const double d = x - values[j];
    flags[j] = d * d <= limit;
  }
}
}  // namespace

double KernelDensity::negligibleLimit(int sumExponent) const {
  constexpr double kLn2 = 0.69314718055994530942;
  const double exponent = static_cast<double>(kernelExponent_ - sumExponent + 64) * kLn2 + 1.0;
  return 2.0 * static_cast<double>(h_ * h_) * exponent * 1.01;
}

inline long double KernelDensity::term(long double x, std::int32_t i) const {
  const long double d = x - intervals_[static_cast<std::size_t>(i)];
  return c_ * std::exp(a_ * (d * d));
}

__attribute__((always_inline)) inline void KernelDensity::updateLimit(ScreenedSum& sum) const {
  if (sum.s >= sum.nextBinade && sum.s > 0.0L && std::isfinite(sum.s)) {
    const int e = std::ilogb(sum.s);
    sum.nextBinade = std::ldexp(1.0L, e + 1);
    sum.limit = std::min(screenLimit_, negligibleLimit(e));
  }
}

// The limit is for sums below nextBinade (from the first positive sum); it
// is taken afresh at the start of every block of kBlock intervals. The sum
// is kept in a local copy while the terms are added.
std::int32_t KernelDensity::sumBlocks(long double x, double xd, ScreenedSum& sum,
                                      std::vector<std::uint64_t>& marks) const {
  ScreenedSum local = sum;
  alignas(8) unsigned char flags[kBlock];
  std::int32_t base = 1;
  for (; base <= K_; base += kBlock) {
    updateLimit(local);
    if (markNear(xd, local.limit, base, marks)) break;
    const int n = static_cast<int>(std::min<std::int32_t>(kBlock, K_ - base + 1));
    screenBlock(coarse_.data() + base, n, xd, local.limit, flags);
    std::memset(flags + n, 0, static_cast<std::size_t>(kBlock - n));
    // Most flags are 0: eight at a time, then the set ones in order.
    for (int j = 0; j < n; j += 8) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, flags + j, sizeof eight);
      for (; eight != 0; eight &= eight - 1)
        local.s = term(x, base + j + std::countr_zero(eight) / 8) + local.s;
    }
  }
  sum = local;
  return base;
}

// The marked intervals in order, with the screen's test and limit of their
// block (a block is a word of marks; the limit, which only shrinks, depends
// on the sum alone, which a block without marks leaves as it is).
void KernelDensity::sumMarked(long double x, double xd, std::int32_t base, ScreenedSum& sum,
                              std::vector<std::uint64_t>& marks) const {
  ScreenedSum local = sum;
  // The marked intervals lie far apart in memory: those some words ahead
  // are loaded while these are summed.
  constexpr std::size_t kAhead = 16;
  for (std::size_t word = static_cast<std::size_t>(base - 1) / 64; word < marks.size(); ++word) {
    std::uint64_t bits = marks[word];
    if (bits == 0) continue;
    marks[word] = 0;
    if (word + kAhead < marks.size()) {
      for (std::uint64_t ahead = marks[word + kAhead]; ahead != 0; ahead &= ahead - 1) {
        const auto i = (word + kAhead) * 64 + static_cast<std::size_t>(std::countr_zero(ahead)) + 1;
        __builtin_prefetch(&coarse_[i]);
        __builtin_prefetch(&intervals_[i]);
      }
    }
    updateLimit(local);
    for (; bits != 0; bits &= bits - 1) {
      const auto i = static_cast<std::int32_t>(word * 64) + std::countr_zero(bits) + 1;
      const double d = xd - coarse_[static_cast<std::size_t>(i)];
      if (d * d <= local.limit) local.s = term(x, i) + local.s;
    }
  }
  sum = local;
}

long double KernelDensity::operator()(long double x, Workspace& workspace) const {
  if (!screened_ || !(std::fabs(x) < 1e12L * h_)) {
    long double s = 0.0L;
    for (std::int32_t i = 1; i <= K_; ++i) s = term(x, i) + s;
    return (1.0L / static_cast<long double>(K_)) * s;
  }
  const double xd = static_cast<double>(x);
  ScreenedSum sum;
  sum.limit = screenLimit_;
  // Block by block, every interval screened, until the intervals within the
  // limit are few enough to be visited alone; then the marked intervals
  // from there on.
  std::vector<std::uint64_t>& marks = workspace.marks_;
  const std::int32_t base = sumBlocks(x, xd, sum, marks);
  if (base <= K_) sumMarked(x, xd, base, sum, marks);
  return (1.0L / static_cast<long double>(K_)) * sum.s;
}

std::vector<PointEstimate> estimateAt(const KernelDensity& density,
                                      const std::vector<long double>& xs, bool twoCores) {
  std::vector<PointEstimate> out(xs.size());
  // Every other point, so that both halves hold points near the peak, where
  // the most terms count.
  const auto evaluate = [&](std::size_t first) {
    KernelDensity::Workspace workspace;
    for (std::size_t k = first; k < xs.size(); k += 2) {
      std::feclearexcept(FE_ALL_EXCEPT);
      out[k].value = density(xs[k], workspace);
      out[k].raised = std::fetestexcept(FE_ALL_EXCEPT);
    }
  };
  std::fenv_t caller;
  std::fegetenv(&caller);
  std::thread other;
  if (twoCores && std::thread::hardware_concurrency() > 1 && xs.size() > 1) {
    try {
      other = std::thread([&] {
        std::fesetenv(&caller);
        evaluate(1);
      });
    } catch (const std::system_error&) {
      // No thread to be had: all points here.
    }
  }
  evaluate(0);
  if (other.joinable()) {
    other.join();
  } else {
    evaluate(1);
  }
  // The caller's flags as they were.
  std::fesetenv(&caller);
  return out;
}

}  // namespace gasrun
