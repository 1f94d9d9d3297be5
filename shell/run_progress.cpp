/*
 * Hands a run's progress from the thread that works to the one that shows it. Name, step total and
 * start time change together under the mutex, while the step count can move on without it.
 */
#include "shell/run_progress.h"

namespace shell {

void RunProgress::phase(const std::string& name, std::int64_t steps) {
  const std::lock_guard lock(mutex_);
  phase_ = name;
  steps_ = steps;
  phaseStart_ = Clock::now();
  // Zeroed under the lock, so that a snapshot never pairs the new phase with the old one's count.
  done_.store(0, std::memory_order_relaxed);
}

void RunProgress::progress(std::int64_t done) {
  done_.store(done, std::memory_order_relaxed);
}

void RunProgress::reset() {
  const std::lock_guard lock(mutex_);
  phase_.clear();
  steps_ = 0;
  phaseStart_ = Clock::now();
  done_.store(0, std::memory_order_relaxed);
  cancel_.store(false, std::memory_order_relaxed);
}

ProgressSnapshot RunProgress::snapshot(Clock::time_point now) const {
  const std::lock_guard lock(mutex_);
  ProgressSnapshot snapshot;
  snapshot.phase = phase_;
  snapshot.steps = steps_;
  snapshot.done = done_.load(std::memory_order_relaxed);
  snapshot.phaseSeconds = std::chrono::duration<double>(now - phaseStart_).count();
  snapshot.cancelling = cancelRequested();
  return snapshot;
}

}  // namespace shell
