// The exact state of every particle at the window boundaries of the fast
// engine, computed on a second thread while the event loop goes on.
//
// The fast engine brings a particle's extended-precision state forward only
// when it needs it, by replaying the time steps since its last update. Every
// particle-step is replayed once in the end, which costs O(N) per event: the
// largest single cost of the engine. This class takes the bulk of it off the
// event loop. At every window boundary the engine posts a job: the window's
// time steps and, for every particle it brought up to date during the
// window, the last state it computed and the step of that state. The worker
// starts every other particle from its own result at the previous boundary,
// replays the window with the engine's operations in the engine's order
// (x := dt vx + x, y := dt vy + y, t := t - dt), and publishes the exact
// state of every particle at the boundary, with the double roundings the
// engine takes its double copies from.
//
// A job reads only its own inputs, so its results do not depend on when or
// on which thread it runs; the engine waits for a job to complete before it
// posts the next, and reads its results only after that. A job is split
// into chunks of particles that either thread claims: a caller that waits
// for a job replays the chunks the worker has not reached. Without a second
// core the jobs run on the caller's thread when posted.
#pragma once

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace gasrun {

// A time step as the replays read it. Loading an extended real from memory
// takes several cycles on some machines, more than the step's own
// arithmetic; a step is therefore also kept as two doubles, `high` its
// rounding to double and `low` the rest, which load in a cycle each and
// whose extended sum is the step again, without rounding.
// Steps outside double's range (or whose rest is below its normal range)
// have no such pair: `splits` is false for them, and a replay over them
// loads `exact`.
struct TimeStep {
  long double exact;
  double high, low;
  bool splits;

  // Raises no flag beyond those of rounding the step to double (a NaN or
  // infinite high is not split further: inf - inf would be invalid).
  static TimeStep of(long double dt) {
    TimeStep s{dt, static_cast<double>(dt), 0.0, false};
    if (!std::isfinite(s.high)) return s;
    s.low = static_cast<double>(dt - static_cast<long double>(s.high));
    // A zero rest takes the sign of high, so that the sum of a step of -0
    // is -0.
    if (s.low == 0) s.low = std::copysign(0.0, s.high);
    const long double sum = static_cast<long double>(s.high) + static_cast<long double>(s.low);
    s.splits = (s.low == 0 || std::isnormal(s.low)) && std::memcmp(&sum, &dt, 10) == 0;
    return s;
  }
};

class BoundaryReplay {
 public:
  struct Exact {
    long double x, y, t;
  };
  struct Velocity {
    long double vx, vy;
  };
  // A particle the engine brought up to date during the window: its state
  // at `step`, and its velocity from then on.
  struct Changed {
    std::int32_t j;
    std::int64_t step;
    Exact exact;
    Velocity velocity;
  };
  // The state of every particle at the boundary `step`.
  struct Boundary {
    std::int64_t step = 0;
    std::vector<Exact> exact;        // particles 1..n at [1..n]
    std::vector<double> xd, yd, td;  // the exact values rounded to double, particles at [0..n)
    int flags = 0;                   // floating-point flags raised computing it
  };

  // Where a job runs: on the posting thread when posted, on a thread of
  // its own (the posting thread replaying the chunks left when it waits),
  // or on the posting thread only when it waits (for tests: every job is
  // then late, as when the worker falls behind).
  enum class Mode { onPost, ownThread, onWait };
  explicit BoundaryReplay(Mode mode);
  ~BoundaryReplay();
  BoundaryReplay(const BoundaryReplay&) = delete;
  BoundaryReplay& operator=(const BoundaryReplay&) = delete;

  // The first boundary, at the start of the run: the particles as given
  // (slot 0 unused). No job is in flight afterwards.
  void reset(const std::vector<Exact>& exact, const std::vector<Velocity>& velocity);

  // Posts the job for the boundary `step`, `count` steps after the previous
  // one, with their time steps dts[0..count) (`split` when every one of
  // them splits), and the particles changed since the previous boundary in
  // ascending order. The previous job must be complete; dts[0..count) and
  // `changed` must stay as they are until this one is.
  void post(std::int64_t step, const TimeStep* dts, std::size_t count, bool split,
            const std::vector<Changed>& changed);
  // Whether the last job posted is complete; its results are then visible.
  bool complete() const { return completed_.load(std::memory_order_acquire) == posted_; }
  // Completes the last job posted: replays its unclaimed chunks, then waits
  // for those the worker is replaying.
  void wait();

  // The results of job `job` (0: the reset, then 1, 2, ... in posting
  // order), valid while it is one of the last two jobs and complete.
  const Boundary& result(std::int64_t job) const { return out_[job & 1]; }
  // Whether particle j's exact state in the results of `job` (one of the
  // last two jobs) is there already: its chunk is replayed, the job perhaps
  // not yet. For the posting thread, as is loadAhead.
  bool ready(std::int64_t job, std::size_t j) const {
    const std::size_t chunk = (j - 1) / kChunk;
    return (job == posted_ && chunk < loaded_) ||
           chunkDone_[chunk].load(std::memory_order_acquire) >= job;
  }
  // Starts loading the states of the next chunks of the last job posted
  // that are replayed already (two at most a call), so that the caller
  // finds them in its cache when it needs them; each read would otherwise
  // wait for a transfer from the other core. Called once an event, it keeps
  // pace with the worker. Changes no result.
  void loadAhead() {
    const std::size_t chunks = chunksOf(out_[0].exact.size() - 1);
    for (int k = 0; k < 2 && loaded_ < chunks &&
                    chunkDone_[loaded_].load(std::memory_order_acquire) >= posted_;
         ++k, ++loaded_) {
      const char* first =
          reinterpret_cast<const char*>(&out_[posted_ & 1].exact[loaded_ * kChunk + 1]);
      const char* end =
          first + std::min(kChunk, out_[0].exact.size() - 1 - loaded_ * kChunk) * sizeof(Exact);
      for (const char* p = first; p < end; p += 64) __builtin_prefetch(p);
    }
  }
  std::int64_t postedJobs() const { return posted_; }
  // Starts loading what reading particle j's state from the last two jobs
  // touches (its chunk's counter and both results), ahead of the reads: the
  // other thread wrote them, so each read would otherwise wait for a
  // transfer between the cores. Changes nothing.
  void prefetch(std::size_t j) const {
    __builtin_prefetch(&chunkDone_[(j - 1) / kChunk]);
    for (const Boundary& b : out_) {
      const char* p = reinterpret_cast<const char*>(&b.exact[j]);
      __builtin_prefetch(p);
      __builtin_prefetch(p + sizeof(Exact) - 1);
    }
  }

 private:
  void work(std::int64_t seen);
  // Claims and replays chunks of `job` while there are any; true when this
  // call replayed the job's last chunk to finish. The worker collects the
  // floating-point flags its chunks raise; the caller's stay raised where
  // they are.
  bool replayChunks(std::int64_t job, bool collectFlags);
  void replayChunk(std::int64_t job, std::size_t chunk);
  // Publishes a job whose chunks are all replayed.
  void finish(std::int64_t job);

  static constexpr std::size_t kChunk = 128;  // particles a chunk
  static constexpr std::size_t chunksOf(std::size_t particles) {
    return (particles + kChunk - 1) / kChunk;
  }

  Mode mode_;
  std::vector<Velocity> velocity_;  // every particle's velocity as of the last job
  Boundary out_[2];

  // The job in flight (set by post, read by the worker).
  std::int64_t step_ = 0;
  const TimeStep* dts_ = nullptr;
  std::size_t count_ = 0;
  bool split_ = false;
  const std::vector<Changed>* changed_ = nullptr;

  std::int64_t posted_ = 0;  // written by the posting thread only
  std::size_t loaded_ = 0;   // chunks of job posted_ seen replayed (and loaded ahead), in order
  std::atomic<std::int64_t> requested_{0};
  // Read at every exact state the event loop needs: a line of its own,
  // written once a job.
  alignas(64) std::atomic<std::int64_t> completed_{0};
  // The next chunk to claim, with its job: job * 2^32 + chunk. A thread that
  // comes late for a job finds another job's number here and claims nothing.
  // Written at every chunk: a line of its own too.
  alignas(64) std::atomic<std::uint64_t> claim_{0};
  std::atomic<std::size_t> chunks_{0};      // a job's chunks
  std::atomic<std::size_t> chunksDone_{0};  // of the job in flight
  std::atomic<int> flags_{0};               // raised by the worker's chunks of it
  // For each chunk, the last job that replayed it.
  std::unique_ptr<std::atomic<std::int64_t>[]> chunkDone_;
  alignas(64) std::fenv_t environment_{};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// x := dt vx + x, y := dt vy + y, t := t - dt for each time step of
// [dt, end): the exact advance, written once for every place that replays a
// particle so that all of them give the same bits. With `split` (every step
// of the range splits) the steps are read as their two doubles; the
// arithmetic is the same.
inline BoundaryReplay::Exact replaySteps(const TimeStep* dt, const TimeStep* end, bool split,
                                         BoundaryReplay::Exact e, long double vx, long double vy) {
  long double x = e.x, y = e.y, t = e.t;
  if (split) {
    for (; dt != end; ++dt) {
      const long double d = static_cast<long double>(dt->high) + static_cast<long double>(dt->low);
      x = d * vx + x;
      y = d * vy + y;
      t = t - d;
    }
  } else {
    for (; dt != end; ++dt) {
      const long double d = dt->exact;
      x = d * vx + x;
      y = d * vy + y;
      t = t - d;
    }
  }
  return {x, y, t};
}

}  // namespace gasrun
