// A data file that may keep a reader waiting (a FIFO, a terminal or another
// character device) is read here first, in a way that a request to stop
// ends: the wait for data is a poll that looks at the observer every tenth
// of a second, so Ctrl-C, Escape and closing the window stop a run that
// waits for a writer that never comes. What was read is kept in an
// anonymous memory file, and the run reads that file instead. A regular
// file, a missing file or anything else is left to the run as it is.
#pragma once

#include <string>

#include "platform/run_observer.h"

namespace shell {

class StagedInput {
 public:
  // Reads `path` to its end if it is a FIFO or character device. Throws
  // platform::RunCancelled when the observer asks to stop, and
  // platform::UserError with the input/output message when reading fails.
  StagedInput(const std::string& path, platform::RunObserver& observer);
  ~StagedInput();
  StagedInput(const StagedInput&) = delete;
  StagedInput& operator=(const StagedInput&) = delete;

  // The path the run reads: the memory file's, or `path` itself.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int copy_ = -1;
};

}  // namespace shell
