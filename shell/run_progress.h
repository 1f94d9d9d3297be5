// The window's observer of a run: the run reports its phases and steps from
// the worker thread, the progress strip reads them on the GUI thread, and
// Escape or closing the window asks the run to stop.
//
// The phase changes a few times a run and is kept under a mutex; the step
// count and the cancel request are touched at every reported step and are
// atomics, so that reporting costs the run next to nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/run_observer.h"

namespace shell {

// What the strip shows at one moment.
struct ProgressSnapshot {
  std::string phase;        // empty until the run names its first phase
  std::int64_t steps = 0;   // of the phase; 0 when unknown
  std::int64_t done = 0;    // steps done so far
  double phaseSeconds = 0;  // since the phase began
  bool cancelling = false;  // the run was asked to stop and has not ended yet
};

class RunProgress : public platform::RunObserver {
 public:
  using Clock = std::chrono::steady_clock;

  // Called from the run's thread.
  void phase(const std::string& name, std::int64_t steps) override;
  void progress(std::int64_t done) override;
  bool cancelRequested() const override { return cancel_.load(std::memory_order_relaxed); }

  // Called from the GUI thread. reset() only between runs.
  void reset();
  void requestCancel() { cancel_.store(true, std::memory_order_relaxed); }
  ProgressSnapshot snapshot(Clock::time_point now = Clock::now()) const;

 private:
  mutable std::mutex mutex_;
  std::string phase_;
  std::int64_t steps_ = 0;
  Clock::time_point phaseStart_{};
  std::atomic<std::int64_t> done_{0};
  std::atomic<bool> cancel_{false};
};

}  // namespace shell
