// The headless progress bar: one line on a terminal, redrawn in place,
//   Tests [############------------------]  40 %  (1234 / 3085)
// for a phase with a known number of steps, and the phase's name with the
// steps done for one without.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/run_observer.h"

namespace shell {

// True when a bar belongs on standard error: it is a terminal and the user
// did not ask for quiet.
bool progressBarWanted(bool quiet);

class ProgressBar : public platform::RunObserver {
 public:
  explicit ProgressBar(std::FILE* out) : out_(out) {}

  void phase(const std::string& name, std::int64_t steps) override;
  void progress(std::int64_t done) override;

  // Ends the bar's line, so that what follows on the terminal starts on a
  // line of its own. Does nothing when no bar was drawn.
  void finish();
  // Erases the bar's line, for a run that was stopped: its last state tells
  // nothing worth keeping. Does nothing when no bar was drawn.
  void erase();

 private:
  void draw();

  std::FILE* out_;
  std::string name_;
  std::int64_t steps_ = 0;
  std::int64_t done_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace shell
