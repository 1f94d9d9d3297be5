#include "rankstep/app/rankstep_result_line.h"

#include "platform/user_error.h"

namespace rankstep::app {

std::string rankstepResultLine(const RunResult& result, const shell::RunOutcome& outcome) {
  switch (outcome.ending) {
    case shell::RunOutcome::Ending::failed:
      if (result.errorDetail)
        return "Fehler: " + outcome.message + " (" +
               platform::errorDetailText(*result.errorDetail) + ")";
      return "Fehler: " + outcome.message;
    case shell::RunOutcome::Ending::cancelled:
      // The tests are done once the share is; the verdict's permutations follow.
      if (result.share && !result.verdict)
        return "Abgebrochen nach " + std::to_string(result.tests.size()) +
               " Tests, bei den Permutationen für das Urteil";
      return "Abgebrochen nach " + std::to_string(result.tests.size()) + " Tests";
    case shell::RunOutcome::Ending::completed:
      break;
  }
  // A completed run made its own line: the verdict and the warnings, or
  // the warning that too few values allowed no test.
  return result.resultLine;
}

}  // namespace rankstep::app
