#include "rankstep/app/rankstep_result_line.h"

namespace rankstep::app {

std::string rankstepResultLine(const RunResult& result, const shell::RunOutcome& outcome) {
  switch (outcome.ending) {
    case shell::RunOutcome::Ending::failed:
      return "Fehler: " + outcome.message;
    case shell::RunOutcome::Ending::cancelled:
      return "Abgebrochen nach " + std::to_string(result.tests.size()) + " Tests";
    case shell::RunOutcome::Ending::completed:
      break;
  }
  const std::string head = std::to_string(result.valueCount.value_or(0)) +
                           " Werte, t = " + std::to_string(result.t.value_or(0)) + ": ";
  // A test needs more values than its n, the first n being 1000.
  if (result.testCount == 0) return head + "kein Test (ein Test braucht mehr als 1000 Werte)";
  return head + std::to_string(result.testCount) + " Tests, davon " +
         std::to_string(result.outsideCount) +
         " außerhalb des Annahmebereichs (Anteil = " + result.shareText.value_or("-") + ")";
}

}  // namespace rankstep::app
