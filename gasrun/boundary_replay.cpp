#include "gasrun/boundary_replay.h"

#include <algorithm>
#include <cmath>

namespace gasrun {

namespace {

// How often a waiting thread looks again before it sleeps: a job takes
// about as long as the window's events, so the other side is usually about
// to finish; sleeping and waking costs more than a short look.
constexpr int kSpins = 2000;

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Replays the time steps [dt, end) from `from` with velocity v, stores the
// exact result in `to` and its roundings at the three doubles. One particle
// at a time: its five values and the time step fill six of the eight
// extended registers, where two particles would spill to memory.
void replayOne(const long double* dt, const long double* end, const BoundaryReplay::Exact& from,
               const BoundaryReplay::Velocity& v, BoundaryReplay::Exact& to, double* xd, double* yd,
               double* td) {
  to = replaySteps(dt, end, from, v.vx, v.vy);
  *xd = static_cast<double>(to.x);
  *yd = static_cast<double>(to.y);
  *td = static_cast<double>(to.t);
}

// The largest |position| of the roundings and |event time| below `far`.
void measure(BoundaryReplay::Boundary& b, double far) {
  double positionMax = 0, eventTimeMax = 0;
  for (std::size_t k = 0; k < b.xd.size(); ++k) {
    positionMax = std::max({positionMax, std::fabs(b.xd[k]), std::fabs(b.yd[k])});
    const double t = std::fabs(b.td[k]);
    if (t < far) eventTimeMax = std::max(eventTimeMax, t);
  }
  b.positionMax = positionMax;
  b.eventTimeMax = eventTimeMax;
}

}  // namespace

BoundaryReplay::BoundaryReplay(bool threaded) : threaded_(threaded) {}

BoundaryReplay::~BoundaryReplay() {
  if (!thread_.joinable()) return;
  stopping_.store(true, std::memory_order_release);
  requested_.fetch_add(1, std::memory_order_release);
  requested_.notify_one();
  thread_.join();
}

void BoundaryReplay::reset(const std::vector<Exact>& exact, const std::vector<Velocity>& velocity,
                           double far) {
  if (posted_ != 0) wait();
  far_ = far;
  velocity_ = velocity;
  const std::size_t n = exact.size() - 1;
  for (Boundary& b : out_) {
    b.exact.assign(n + 1, Exact{});
    for (auto* v : {&b.xd, &b.yd, &b.td}) v->assign(n, 0.0);
  }
  Boundary& first = out_[0];
  first.step = 0;
  first.exact = exact;
  first.flags = 0;
  for (std::size_t j = 1; j <= n; ++j) {
    first.xd[j - 1] = static_cast<double>(exact[j].x);
    first.yd[j - 1] = static_cast<double>(exact[j].y);
    first.td[j - 1] = static_cast<double>(exact[j].t);
  }
  measure(first, far_);
  // Job numbers go on across resets; the reset's results are those of the
  // job last posted.
  if (posted_ & 1) std::swap(out_[0], out_[1]);
  if (threaded_ && !thread_.joinable()) {
    // The worker computes with the caller's rounding and precision.
    std::fegetenv(&environment_);
    // The worker counts jobs from here, not from whenever it first looks:
    // a job (or the stop) may be requested before it runs.
    thread_ = std::thread([this, seen = posted_] { work(seen); });
  }
}

void BoundaryReplay::post(std::int64_t step, const long double* dts, std::size_t count,
                          const std::vector<Changed>& changed) {
  step_ = step;
  dts_ = dts;
  count_ = count;
  changed_ = &changed;
  ++posted_;
  if (!threaded_) {
    compute(posted_);
    completed_.store(posted_, std::memory_order_release);
    return;
  }
  requested_.store(posted_, std::memory_order_release);
  requested_.notify_one();
}

void BoundaryReplay::wait() {
  for (int spin = 0; spin < kSpins; ++spin) {
    if (complete()) return;
    relax();
  }
  for (;;) {
    const std::int64_t done = completed_.load(std::memory_order_acquire);
    if (done == posted_) return;
    completed_.wait(done, std::memory_order_acquire);
  }
}

void BoundaryReplay::work(std::int64_t seen) {
  std::fesetenv(&environment_);
  for (;;) {
    std::int64_t job = seen;
    for (int spin = 0; spin < kSpins && job == seen; ++spin) {
      relax();
      job = requested_.load(std::memory_order_acquire);
    }
    while (job == seen) {
      requested_.wait(seen, std::memory_order_acquire);
      job = requested_.load(std::memory_order_acquire);
    }
    if (stopping_.load(std::memory_order_acquire)) return;
    seen = job;
    std::feclearexcept(FE_ALL_EXCEPT);
    compute(job);
    out_[job & 1].flags = std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT);
    completed_.store(job, std::memory_order_release);
    completed_.notify_one();
  }
}

void BoundaryReplay::compute(std::int64_t job) {
  const Boundary& previous = out_[(job - 1) & 1];
  Boundary& b = out_[job & 1];
  const std::size_t n = previous.exact.size() - 1;
  const std::int64_t start = step_ - static_cast<std::int64_t>(count_);
  const long double* end = dts_ + count_;
  b.step = step_;
  b.flags = 0;
  auto changed = changed_->begin();
  for (std::size_t j = 1; j <= n; ++j) {
    const std::size_t k = j - 1;
    if (changed != changed_->end() && static_cast<std::size_t>(changed->j) == j) {
      velocity_[j] = changed->velocity;
      replayOne(dts_ + (changed->step - start), end, changed->exact, velocity_[j], b.exact[j],
                &b.xd[k], &b.yd[k], &b.td[k]);
      ++changed;
    } else {
      replayOne(dts_, end, previous.exact[j], velocity_[j], b.exact[j], &b.xd[k], &b.yd[k],
                &b.td[k]);
    }
  }
  measure(b, far_);
}

}  // namespace gasrun
