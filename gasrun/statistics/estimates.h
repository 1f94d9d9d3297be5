// The estimates of a run's collision-interval series (values 1..K): the
// exponential rate, the largest interval, and a Gaussian kernel density.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace gasrun {

// 2 pi, the extended real nearest to it.
inline constexpr long double twoPi = 6.283185307179586476925286766559L;

// 1 / (s / K), s the sum of series[1..K] in ascending order.
long double estimateLambda(const extendedvektor& series, std::int32_t K);

// The largest of series[1..K]; a later equal value does not replace it.
long double maxInterval(const extendedvektor& series, std::int32_t K);

// c * exp(a * (x - mu)^2) with c = 1 / (sigma * sqrt(2 pi)) and
// a = -1 / (sigma^2 * 2).
long double normalDensity(long double x, long double mu, long double sigma);

// The kernel density estimate at x, literally: the rate, the bandwidth
// h = (1 / rate) / K^0.4 and every term, at each call. The reference for
// KernelDensity.
long double kernelDensity(const extendedvektor& intervals, std::int32_t K, long double x);

// The kernel density estimate of one series, evaluated at many points with
// results identical to kernelDensity: the rate and bandwidth are computed
// once, and terms that cannot change the sum (their exponential exactly 0,
// or the term below half the spacing of the extended reals at the sum so
// far) are not computed.
class KernelDensity {
 public:
  // Memory an evaluation uses, kept from one point to the next on a thread.
  class Workspace {
    friend class KernelDensity;
    std::vector<std::uint64_t> marks_;  // one bit an interval, all clear between uses
  };

  KernelDensity(const extendedvektor& intervals, std::int32_t K);
  long double operator()(long double x) const {
    Workspace workspace;
    return (*this)(x, workspace);
  }
  long double operator()(long double x, Workspace& workspace) const;

  long double bandwidth() const { return h_; }

 private:
  const extendedvektor& intervals_;
  std::int32_t K_;
  long double h_;
  long double c_;               // 1 / (h sqrt(2 pi))
  long double a_;               // -1 / (h^2 2)
  std::vector<double> coarse_;  // the intervals rounded to double, for the screen
  double screenLimit_ = 0;      // squared distance beyond which a term is 0
  int kernelExponent_ = 0;      // c < 2^kernelExponent_
  bool screened_ = false;
  // The squared distance beyond which a term cannot change a sum in
  // [2^sumExponent, 2^(sumExponent+1)).
  double negligibleLimit(int sumExponent) const;

  // The steps of an evaluation at x (operator()): the sum of the terms so
  // far, with the screen's limit, which holds for sums below nextBinade.
  struct ScreenedSum {
    long double s = 0.0L;
    long double nextBinade = 0.0L;
    double limit = 0;
  };
  long double term(long double x, std::int32_t i) const;
  // Takes the limit afresh once the sum has reached nextBinade.
  void updateLimit(ScreenedSum& sum) const;
  // Sums block by block, every interval screened, until the intervals
  // within the limit are few enough to be visited alone; returns the first
  // interval not summed.
  std::int32_t sumBlocks(long double x, double xd, ScreenedSum& sum,
                         std::vector<std::uint64_t>& marks) const;
  // Sums the marked intervals from base on, clearing the marks.
  void sumMarked(long double x, double xd, std::int32_t base, ScreenedSum& sum,
                 std::vector<std::uint64_t>& marks) const;

  // The intervals grouped by value: bucket b holds the indices
  // byBucket_[bucketStart_[b] .. bucketStart_[b + 1]) of the intervals whose
  // double value v has bucketOf(v) = b, a non-decreasing function of v.
  std::int32_t bucketOf(double v) const;
  void groupByValue();
  double bucketOrigin_ = 0, bucketScale_ = 0;
  double lastBucket_ = 0;
  std::vector<std::int32_t> bucketStart_, byBucket_;
  // Marks in `marks` the indices from `first` on of the intervals in the
  // buckets that can hold values within the limit of xd; returns false and
  // marks nothing when they are more than a few.
  bool markNear(double xd, double limit, std::int32_t first,
                std::vector<std::uint64_t>& marks) const;
};

// The estimate at each of xs and the floating-point exceptions computing it
// raised. With twoCores the points are shared between two threads where
// the machine has a second core (each computing with the caller's rounding
// and precision); the results are the same.
struct PointEstimate {
  long double value;
  int raised;
};
std::vector<PointEstimate> estimateAt(const KernelDensity& density,
                                      const std::vector<long double>& xs, bool twoCores = true);

}  // namespace gasrun
