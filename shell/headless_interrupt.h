// SIGINT during the headless runs: the first one asks the run to stop at
// its next event or test, as Escape does in the window, and the runner ends
// with status 130. The handler is installed for one signal only, so a second
// SIGINT ends the program at once, for a user who will not wait for the
// next step.
#pragma once

#include <signal.h>

#include "platform/run_observer.h"

namespace shell {

// Catches SIGINT from construction to destruction, which restores the
// earlier handling. One at a time.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // True once SIGINT arrived while this watch was installed.
  static bool interrupted();

 private:
  struct sigaction previous_ {};
};

// Passes phases and steps on to `inner` and asks the run to stop once
// SIGINT arrived.
class InterruptibleObserver : public platform::RunObserver {
 public:
  explicit InterruptibleObserver(platform::RunObserver& inner) : inner_(inner) {}

  void phase(const std::string& name, std::int64_t steps) override { inner_.phase(name, steps); }
  void progress(std::int64_t done) override { inner_.progress(done); }
  bool cancelRequested() const override {
    return InterruptWatch::interrupted() || inner_.cancelRequested();
  }

 private:
  platform::RunObserver& inner_;
};

}  // namespace shell
