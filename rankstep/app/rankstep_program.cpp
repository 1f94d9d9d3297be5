/*
 * Connects the program's state to the shell through callbacks. Options, form and file choices
 * write into the one RankstepProgram, a run leaves its result there, and the report, result line,
 * CSV and redraw read it back.
 */
#include "rankstep/app/rankstep_program.h"

#include "rankstep/app/rankstep_form.h"
#include "rankstep/app/rankstep_options.h"
#include "rankstep/app/rankstep_report.h"
#include "rankstep/app/rankstep_result_line.h"
#include "rankstep/app/rankstep_stepwise_csv.h"
#include "rankstep/calculation_run.h"

namespace rankstep::app {

// Each callback holds the program by reference, so it must outlive the description. Values such as
// the data path are fetched at the call and follow later changes.
shell::ProgramDescription rankstepProgram(RankstepProgram& program) {
  return {
      .name = "rankstep",
      .options =
          [&program](shell::HeadlessSettings& settings) {
            return rankstepOptions(program, settings);
          },
      .form = [&program] { return rankstepForm(program); },
      .dataFiles = [&program] { return std::vector<std::string>{program.dataPath()}; },
      .writeReport =
          [&program](shell::JsonWriter& json, const shell::RunOutcome& outcome) {
            writeRankstepReport(json, program.result, outcome);
          },
      .libraries = {"Boost.Math (Boost Software License 1.0)"},
      .openDataFile =
          [&program](const std::string& path) {
            program.input = path;
            // A newly opened file does not inherit the previous file's table settings. A table for
            // the new file must therefore be set through readTable after this call, or the reset
            // discards it.
            program.table.reset();
          },
      .fileOption = "--input",
      .readTable =
          [&program](const std::optional<platform::TableOptions>& table) { program.table = table; },
      .checkOptions = [&program] { return rankstepOptionsProblem(program); },
      .resultLine =
          [&program](const shell::RunOutcome& outcome) {
            return rankstepResultLine(program.result, outcome);
          },
      .writeIndependenceTestsCsv =
          [&program](std::ostream& out) { writeRankstepStepwiseCsv(out, program.result); },
      .viewOptions = {{.name = "fitChart",
                       .text = "Achsen an die Daten &anpassen",
                       .checked = [&program] { return program.fitChart; },
                       .set = [&program](bool on) { program.fitChart = on; }}},
      .redraw =
          [&program](platform::Canvas& canvas, const platform::RunRequest& request) {
            // Passes the last run's result with the present fitChart, so a switched view option
            // takes effect on the next redraw.
            return redrawChart(canvas, program.result, request, program.fitChart);
          },
  };
}

}  // namespace rankstep::app
