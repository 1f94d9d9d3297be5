#include "gasrun/app/gasrun_result_line.h"

namespace gasrun::app {

std::string gasrunResultLine(const RunResult& result, const shell::RunOutcome& outcome) {
  switch (outcome.ending) {
    case shell::RunOutcome::Ending::failed:
      return "Fehler: " + outcome.message;
    case shell::RunOutcome::Ending::cancelled:
      return "Abgebrochen; nichts an out.txt angehängt";
    case shell::RunOutcome::Ending::completed:
      break;
  }
  std::string line = std::to_string(result.collisions.value_or(0)) + " Kollisionen, " +
                     std::to_string(result.reflections.value_or(0)) + " Reflexionen; ";
  // The run's own summary: the verdict and the warnings.
  if (result.summary && !result.summary->resultLine.empty())
    return line + result.summary->resultLine;
  if (result.tests.empty()) return line + "kein Test (zu wenige Kollisionen)";
  std::string outside;
  for (const PanelTest& test : result.tests)
    if (!test.inside) outside += (outside.empty() ? "" : ", ") + std::to_string(test.t);
  line += "Tests für t = 2 bis " + std::to_string(result.tests.back().t) + ": ";
  if (outside.empty()) return line + "alle innerhalb des Annahmebereichs";
  return line + "außerhalb des Annahmebereichs bei t = " + outside;
}

}  // namespace gasrun::app
