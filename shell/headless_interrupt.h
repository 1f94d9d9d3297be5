// Signals during the headless runs. The first SIGINT (Ctrl-C), SIGTERM
// (kill, timeout, systemd, a batch scheduler) or SIGHUP (the terminal
// closed) asks the run to stop at its next event or test, as Escape does in
// the window: the stopped run appends nothing to "out.txt", the outputs are
// written with what it reached, and the runner ends with status 128 + the
// signal's number. A second one ends the program at once, for a user who
// will not wait for the next step; its temporary files go with it, and a
// run's lines that are being appended are made whole first
// (termination_signals.h). The other signals that end a program do so at
// once, in the same way.
#pragma once

#include <signal.h>

#include <vector>

#include "platform/run_observer.h"

namespace shell {

// Catches the signals from construction to destruction, which restores the
// earlier handling. Signals the program was started with ignored (nohup, a
// shell's background job) stay ignored. One at a time.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // True once one of SIGINT, SIGTERM and SIGHUP arrived while this watch
  // was installed.
  static bool interrupted();
  // The first of them to arrive; 0 before.
  static int signalNumber();

 private:
  struct Installed {
    int signal;
    struct sigaction previous;
  };
  std::vector<Installed> installed_;
};

// Passes phases and steps on to `inner` and asks the run to stop once
// SIGINT, SIGTERM or SIGHUP arrived. A wait goes to `inner` as a phase and,
// unless `inner` draws a progress bar there, onto standard error as a line
// of its own.
class InterruptibleObserver : public platform::RunObserver {
 public:
  InterruptibleObserver(platform::RunObserver& inner, bool innerShowsWaits)
      : inner_(inner), innerShowsWaits_(innerShowsWaits) {}

  void phase(const std::string& name, std::int64_t steps) override { inner_.phase(name, steps); }
  void progress(std::int64_t done) override { inner_.progress(done); }
  void waiting(const std::string& what) override;
  bool cancelRequested() const override {
    return InterruptWatch::interrupted() || inner_.cancelRequested();
  }

 private:
  platform::RunObserver& inner_;
  bool innerShowsWaits_;
};

}  // namespace shell
