#include "gasrun/app/gasrun_program.h"

#include "gasrun/app/gasrun_form.h"
#include "gasrun/app/gasrun_options.h"
#include "gasrun/app/gasrun_report.h"
#include "gasrun/app/gasrun_result_line.h"
#include "gasrun/app/gasrun_tests_csv.h"
#include "platform/user_error.h"

namespace gasrun::app {

void openIntervalFile(GasrunProgram& program, const std::string& path) {
  try {
    program.intervalFile = std::make_unique<platform::IntervalFile>(path);
  } catch (const platform::IntervalFileRefused&) {
    throw;  // its message names the file and the reason
  } catch (const platform::UserError& e) {
    throw platform::UserError("Die Datei \"" + path + "\" kann nicht angelegt werden: " + e.what());
  }
}

shell::ProgramDescription gasrunProgram(GasrunProgram& program) {
  return {
      .name = "gasrun",
      .options =
          [&program](shell::HeadlessSettings& settings) {
            return gasrunOptions(program.state, settings, program.engine, program.permutations);
          },
      .form = [&program] { return gasrunForm(program); },
      .start = [&program] { openIntervalFile(program); },
      .dataFiles = [] { return std::vector<std::string>{kIntervalFileName}; },
      .writeReport =
          [&program](shell::JsonWriter& json, const shell::RunOutcome& outcome) {
            writeGasrunReport(json, program.result, outcome);
          },
      .libraries = {"Boost.Math (Boost Software License 1.0)"},
      .resultLine =
          [&program](const shell::RunOutcome& outcome) {
            return gasrunResultLine(program.result, outcome);
          },
      .writeTestsCsv = [&program](std::ostream& out) { writeGasrunTestsCsv(out, program.result); },
  };
}

}  // namespace gasrun::app
