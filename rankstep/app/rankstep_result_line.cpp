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
  // The run's own result line: the verdict and the warnings.
  if (!result.resultLine.empty()) return result.resultLine;
  const std::string head = std::to_string(result.valueCount.value_or(0)) +
                           " Werte, t = " + std::to_string(result.t.value_or(0)) + ": ";
  // A test needs more values than its n, the first n being 1000.
  if (result.testCount == 0) return head + "kein Test (ein Test braucht mehr als 1000 Werte)";
  return head + std::to_string(result.testCount) + " Tests, davon " +
         std::to_string(result.outsideCount) +
         " außerhalb des Annahmebereichs (Anteil = " + result.shareText.value_or("-") + ")";
}

}  // namespace rankstep::app
