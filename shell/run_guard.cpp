#include "shell/run_guard.h"

#include <chrono>
#include <exception>
#include <new>
#include <stdexcept>

#include "platform/run_observer.h"
#include "platform/user_error.h"

namespace shell {

namespace {
RunOutcome failure(std::string_view message) {
  return {RunOutcome::Ending::failed, platform::messageBoxText(message)};
}
}  // namespace

namespace {
RunOutcome outcomeOf(const std::function<void()>& handler) {
  try {
    handler();
    return {};
  } catch (const platform::UserError& error) {
    RunOutcome outcome = failure(error.what());
    outcome.detail = platform::errorDetailOf(error);
    return outcome;
  } catch (const platform::RunCancelled&) {
    return {RunOutcome::Ending::cancelled, {}};
  } catch (const std::bad_alloc&) {
    return failure("Zu wenig Arbeitsspeicher");
  } catch (const std::length_error&) {
    // A container asked for more elements than it can hold: the same cause
    // for the user as a failed allocation.
    return failure("Zu wenig Arbeitsspeicher");
  } catch (const std::exception& error) {
    return failure(std::string("Unerwarteter Fehler: ") + error.what());
  } catch (...) {
    return failure("Unerwarteter Fehler");
  }
}
}  // namespace

RunOutcome guardRun(const std::function<void()>& handler) {
  const auto start = std::chrono::steady_clock::now();
  try {
    RunOutcome outcome = outcomeOf(handler);
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
  } catch (...) {
    // Building the message itself ran out of memory: a message short enough
    // for the string's own buffer (15 characters) needs no allocation.
    RunOutcome outcome;
    outcome.ending = RunOutcome::Ending::failed;
    try {
      outcome.message = "Kein Speicher.";
    } catch (...) {
    }
    return outcome;
  }
}

}  // namespace shell
