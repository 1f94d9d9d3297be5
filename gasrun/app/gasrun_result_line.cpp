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
  // A completed run has its summary: the verdict and the warnings, or the
  // warning that too few collisions allowed no test.
  std::string line = std::to_string(result.collisions.value_or(0)) + " Kollisionen, " +
                     std::to_string(result.reflections.value_or(0)) + " Reflexionen; ";
  if (result.summary) line += result.summary->resultLine;
  return line;
}

}  // namespace gasrun::app
