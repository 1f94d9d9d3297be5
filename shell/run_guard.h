// What the application loop does around every handler: an exception ends
// the handler, and its message is shown to the user. Shared by the window
// (message box) and the headless runner (standard error, draw log, report).
// The one place where a run is timed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/user_error.h"

namespace shell {

struct RunOutcome {
  enum class Ending { completed, failed, cancelled };
  Ending ending = Ending::completed;
  // Ending::failed: the text the message box shows (platform::messageBoxText).
  std::string message;
  // Ending::failed by a data-file error: the line and token where it lies.
  std::optional<platform::ErrorDetail> detail{};
  // From the handler's start to its end, whatever the ending.
  double seconds = 0;

  bool failed() const { return ending == Ending::failed; }
};

// Runs `handler`. A platform::UserError gives its message; running out of
// memory gives "Zu wenig Arbeitsspeicher"; any other exception gives
// "Unerwarteter Fehler" with what the exception says. platform::RunCancelled
// ends the handler without a message. Nothing escapes.
RunOutcome guardRun(const std::function<void()>& handler);

}  // namespace shell
