#include "shell/headless_interrupt.h"

#include <atomic>

namespace shell {

namespace {

// Set in the signal handler: it must be lock-free to be touched there.
std::atomic<bool> interruptArrived{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void noteInterrupt(int) {
  interruptArrived.store(true, std::memory_order_relaxed);
}

}  // namespace

InterruptWatch::InterruptWatch() {
  interruptArrived.store(false, std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = noteInterrupt;
  sigemptyset(&action.sa_mask);
  // The default action is back after the first signal; SA_RESTART keeps
  // the runner's own file writes from failing with EINTR.
  action.sa_flags =
      static_cast<int>(SA_RESETHAND | SA_RESTART);  // the flags are unsigned constants
  sigaction(SIGINT, &action, &previous_);
}

InterruptWatch::~InterruptWatch() {
  sigaction(SIGINT, &previous_, nullptr);
}

bool InterruptWatch::interrupted() {
  return interruptArrived.load(std::memory_order_relaxed);
}

}  // namespace shell
