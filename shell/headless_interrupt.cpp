#include "shell/headless_interrupt.h"

#include <atomic>
#include <cstdio>

#include "shell/termination_signals.h"

namespace shell {

namespace {

// Set in the signal handler: it must be lock-free to be touched there.
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

bool asksToStop(int signal) {
  return signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
}

void noteSignal(int signal) {
  int none = 0;
  if (asksToStop(signal) && firstSignal.compare_exchange_strong(none, signal)) return;
  endBySignal(signal);
}

}  // namespace

InterruptWatch::InterruptWatch() {
  firstSignal.store(0);
  for (const int signal : kEndingSignals) {
    Installed entry{signal, {}};
    if (::sigaction(signal, nullptr, &entry.previous) != 0 || entry.previous.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART keeps the runner's own file writes from failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
    installed_.push_back(entry);
  }
}

InterruptWatch::~InterruptWatch() {
  for (const Installed& entry : installed_) ::sigaction(entry.signal, &entry.previous, nullptr);
}

bool InterruptWatch::interrupted() {
  return firstSignal.load(std::memory_order_relaxed) != 0;
}

int InterruptWatch::signalNumber() {
  return firstSignal.load(std::memory_order_relaxed);
}

void InterruptibleObserver::waiting(const std::string& what) {
  // A run that seems to hang says why.
  if (!innerShowsWaits_) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stderr);
  }
  inner_.waiting(what);
}

}  // namespace shell
