#include "rankstep/app/rankstep_program.h"

#include "rankstep/app/rankstep_form.h"
#include "rankstep/app/rankstep_options.h"
#include "rankstep/app/rankstep_report.h"

namespace rankstep::app {

shell::ProgramDescription rankstepProgram(RankstepProgram& program) {
  return {
      .name = "rankstep",
      .options = [&program](shell::HeadlessSettings&) { return rankstepOptions(program); },
      .form = [&program] { return rankstepForm(program); },
      .dataFiles = [&program] { return std::vector<std::string>{program.dataPath()}; },
      .writeReport =
          [&program](shell::JsonWriter& json, const shell::RunOutcome& outcome) {
            writeRankstepReport(json, program.result, outcome);
          },
  };
}

}  // namespace rankstep::app
