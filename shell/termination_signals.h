// The signals that end a program by their default action (SIGTERM from
// kill, timeout, systemd or a batch scheduler; SIGHUP when the terminal
// goes; SIGINT from Ctrl-C; SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
// SIGVTALRM, SIGPROF): the program's temporary files go before it does, and
// a run's lines that are being appended to the interval file are made whole
// first. SIGKILL cannot be caught; what it leaves, a rerun cleans
// (whole_file.h) or a reader recognises (platform/data_file.h).
#pragma once

#include <signal.h>

#include <string>

namespace shell {

inline constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM,
                                         SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// A temporary file that a signal ending the program removes first, for as
// long as this object lives (or until release()). A few at a time; more
// than that are not removed.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(const std::string& path);
  ~RemovedOnSignal() { release(); }
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

  // The file has its final name now, or is gone: a signal leaves it alone.
  void release();

 private:
  int slot_ = -1;
};

// Ends the program as `signal` does by its default action, after removing
// the registered temporary files; but while a run's lines are being
// appended it returns at once, and the signal comes again once they are
// whole. Safe in a signal handler.
void endBySignal(int signal);

// For each of kEndingSignals that the program was started with at its
// default action (one that nohup or a shell's background job ignores stays
// ignored), a handler that calls endBySignal. Once for the program's life:
// the window's.
void endCleanlyOnSignals();

}  // namespace shell
