#include "gasrun/engine/boundary_replay.h"

#include <algorithm>
#include <utility>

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
void replayOne(const TimeStep* dt, const TimeStep* end, bool split,
               const BoundaryReplay::Exact& from, const BoundaryReplay::Velocity& v,
               BoundaryReplay::Exact& to, double* xd, double* yd, double* td) {
  to = replaySteps(dt, end, split, from, v.vx, v.vy);
  *xd = static_cast<double>(to.x);
  *yd = static_cast<double>(to.y);
  *td = static_cast<double>(to.t);
}

}  // namespace

BoundaryReplay::BoundaryReplay(Mode mode) : mode_(mode) {}

BoundaryReplay::~BoundaryReplay() {
  if (!thread_.joinable()) return;
  stopping_.store(true, std::memory_order_release);
  requested_.fetch_add(1, std::memory_order_release);
  requested_.notify_one();
  thread_.join();
}

void BoundaryReplay::reset(const std::vector<Exact>& exact, const std::vector<Velocity>& velocity) {
  if (posted_ != 0) wait();
  velocity_ = velocity;
  const std::size_t n = exact.size() - 1, chunks = chunksOf(n);
  // The reset's results are those of the last job posted, every chunk there.
  chunkDone_ = std::make_unique<std::atomic<std::int64_t>[]>(chunks);
  for (std::size_t c = 0; c < chunks; ++c) chunkDone_[c].store(posted_, std::memory_order_relaxed);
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
  // Job numbers go on across resets; the reset's results are those of the
  // job last posted.
  if (posted_ & 1) std::swap(out_[0], out_[1]);
  if (mode_ == Mode::ownThread && !thread_.joinable()) {
    // The worker computes with the caller's rounding and precision.
    std::fegetenv(&environment_);
    // The worker counts jobs from here, not from whenever it first looks:
    // a job (or the stop) may be requested before it runs.
    thread_ = std::thread([this, seen = posted_] { work(seen); });
  }
}

void BoundaryReplay::post(std::int64_t step, const TimeStep* dts, std::size_t count, bool split,
                          const std::vector<Changed>& changed) {
  step_ = step;
  dts_ = dts;
  count_ = count;
  split_ = split;
  changed_ = &changed;
  ++posted_;
  loaded_ = 0;
  out_[posted_ & 1].step = step;
  const std::size_t chunks = chunksOf(out_[0].exact.size() - 1);
  chunks_.store(chunks, std::memory_order_relaxed);
  chunksDone_.store(0, std::memory_order_relaxed);
  flags_.store(0, std::memory_order_relaxed);
  // Releases the job's inputs to whoever claims a chunk of it.
  claim_.store(static_cast<std::uint64_t>(posted_) << 32, std::memory_order_release);
  if (mode_ == Mode::onWait && chunks != 0) return;
  if (mode_ == Mode::onPost || chunks == 0) {
    replayChunks(posted_, false);
    finish(posted_);
    return;
  }
  requested_.store(posted_, std::memory_order_release);
  requested_.notify_one();
}

void BoundaryReplay::wait() {
  if (complete()) return;
  if (replayChunks(posted_, false)) {
    finish(posted_);
    return;
  }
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
    // The flags are sticky: those of the job's earlier chunks are counted
    // again with each later one, which changes nothing.
    std::feclearexcept(FE_ALL_EXCEPT);
    if (replayChunks(job, true)) finish(job);
  }
}

bool BoundaryReplay::replayChunks(std::int64_t job, bool collectFlags) {
  const std::uint64_t tag = static_cast<std::uint64_t>(job) << 32;
  for (;;) {
    std::uint64_t claim = claim_.load(std::memory_order_acquire);
    do {
      if ((claim & ~0xffffffffULL) != tag ||
          (claim & 0xffffffffULL) >= chunks_.load(std::memory_order_relaxed))
        return false;
    } while (!claim_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel,
                                           std::memory_order_acquire));
    const auto chunk = static_cast<std::size_t>(claim & 0xffffffffULL);
    replayChunk(job, chunk);
    chunkDone_[chunk].store(job, std::memory_order_release);
    // Usually no flag is raised, and the locked update (which waits for the
    // chunk's stores) is left out.
    if (collectFlags) {
      const int raised = std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT);
      if (raised != 0) flags_.fetch_or(raised, std::memory_order_relaxed);
    }
    // The last chunk done sees every other chunk's results and flags.
    if (chunksDone_.fetch_add(1, std::memory_order_acq_rel) + 1 ==
        chunks_.load(std::memory_order_relaxed))
      return true;
  }
}

void BoundaryReplay::finish(std::int64_t job) {
  out_[job & 1].flags = flags_.load(std::memory_order_relaxed);
  completed_.store(job, std::memory_order_release);
  completed_.notify_one();
}

void BoundaryReplay::replayChunk(std::int64_t job, std::size_t chunk) {
  const Boundary& previous = out_[(job - 1) & 1];
  Boundary& b = out_[job & 1];
  const std::size_t n = previous.exact.size() - 1;
  const std::int64_t start = step_ - static_cast<std::int64_t>(count_);
  const TimeStep* end = dts_ + count_;
  const std::size_t first = chunk * kChunk + 1, last = std::min(n, (chunk + 1) * kChunk);
  // The changed particles ascend: the first of this chunk, by bisection.
  auto changed = std::lower_bound(
      changed_->begin(), changed_->end(), first,
      [](const Changed& c, std::size_t j) { return static_cast<std::size_t>(c.j) < j; });
  for (std::size_t j = first; j <= last; ++j) {
    const std::size_t k = j - 1;
    if (changed != changed_->end() && static_cast<std::size_t>(changed->j) == j) {
      velocity_[j] = changed->velocity;
      replayOne(dts_ + (changed->step - start), end, split_, changed->exact, velocity_[j],
                b.exact[j], &b.xd[k], &b.yd[k], &b.td[k]);
      ++changed;
    } else {
      replayOne(dts_, end, split_, previous.exact[j], velocity_[j], b.exact[j], &b.xd[k], &b.yd[k],
                &b.td[k]);
    }
  }
}

}  // namespace gasrun
