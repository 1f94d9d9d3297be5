// What a long run tells its shell, and how the shell asks it to stop: the
// window's progress indicator and the headless progress bar implement
// RunObserver; the calculation reports phases and steps and, at each step,
// ends with RunCancelled when the shell has asked it to.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Thrown by a run that ends because its shell asked it to; not an error.
struct RunCancelled {};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // A new phase begins: a short German description, e.g. "Ereignisse", and
  // the number of steps it will take (0 when unknown).
  virtual void phase(const std::string& name, std::int64_t steps) { (void)name, (void)steps; }
  // Steps done so far in the current phase. Called often; keep it cheap.
  virtual void progress(std::int64_t done) { (void)done; }
  // The run waits for something outside it (another program's lock): a
  // German sentence saying what. Shown as a phase unless a shell says it
  // elsewhere as well.
  virtual void waiting(const std::string& what) { phase(what, 0); }
  // True once the shell wants the run to end.
  virtual bool cancelRequested() const { return false; }
};

// An observer that reports nothing and never cancels.
inline RunObserver& silentObserver() {
  static RunObserver observer;
  return observer;
}

// Ends the run when the shell has asked for it.
inline void stopIfCancelled(const RunObserver& observer) {
  if (observer.cancelRequested()) throw RunCancelled{};
}

}  // namespace platform
