// The headless mode of a program: one or more presses of its button
// without a window, drawing onto an off-screen canvas of the client size.
//
// - --draw-log FILE: every canvas operation of all runs; a run that ends
//   with an error adds "message TEXT" with the message-box text.
// - --png FILE, --svg FILE, --pdf FILE: the client area as drawn when the
//   last run ends, with the last run's result line in a strip beneath it
//   (picture_strip.h).
// - --report FILE: the program's JSON report of the last run.
// - A run that ends with an error ends the sequence of runs; its message
//   goes to standard error. Exit status 0 when every run ended normally, 1
//   after an error, 2 when an output file cannot be written.
// - SIGINT (Ctrl-C), SIGTERM or SIGHUP stops the run at its next event or
//   test, as Escape does in the window, and ends the sequence: the stopped
//   run appends nothing to "out.txt", which keeps the completed runs. The
//   outputs hold what was reached (the draw log and PNG what was drawn, the
//   report the stopped run's fields so far, with error null and cancelled
//   true); the exit status is 128 + the signal's number, 130 for Ctrl-C (a
//   second signal ends the program at once: headless_interrupt.h).
// - A progress bar on standard error when it is a terminal and --quiet is
//   absent; a stopped run's bar is erased.
//
// The number texts take the decimal separator of the locale that LC_ALL,
// LC_NUMERIC or LANG names (decimal_separator.h). A program is what its
// description says (shell/program_description.h).
#pragma once

#include "shell/program_description.h"

namespace desktop {

// The exit status after a signal stopped the runs, as shells report a
// program ended by it: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
inline constexpr int interruptedStatus(int signal) {
  return 128 + signal;
}

// Presses the button of the program's form settings.runs times (stopping at
// the first error) and writes the outputs the settings ask for. Returns the
// exit status.
int runHeadless(const shell::ProgramDescription& program, const shell::HeadlessSettings& settings);

}  // namespace desktop
