#include "rankstep/app/rankstep_options.h"

#include "rankstep/calculation_run.h"
#include "shell/headless_settings.h"

namespace rankstep::app {

shell::OptionTable rankstepOptions(RankstepProgram& program) {
  return {
      {"--t", "TEXT",
       "the vector length t of the ordinal patterns, 2 to 9; a real number is cut to a whole "
       "one (default 2, also for an empty text)",
       [&program](const std::string& value) -> std::optional<std::string> {
         edit1Change(program.state, value);
         return std::nullopt;
       }},
      shell::fileOption("--input",
                        "the data file: numbers separated by blanks, tabs or line "
                        "breaks (default in.txt in the working folder)",
                        program.input),
      {"--fit", "",
       "the chart's axes fitted to the tests instead of the fixed scale of 250 values to a pixel",
       [&program](const std::string&) -> std::optional<std::string> {
         program.fitChart = true;
         return std::nullopt;
       }},
  };
}

}  // namespace rankstep::app
