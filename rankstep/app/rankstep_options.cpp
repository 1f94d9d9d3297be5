#include "rankstep/app/rankstep_options.h"

#include "rankstep/calculation_run.h"
#include "shell/headless_settings.h"

namespace rankstep::app {

shell::OptionTable rankstepOptions(RankstepProgram& program) {
  return {
      {"--t", "TEXT", "Edit1's text as typed, the vector length t (default 2)",
       [&program](const std::string& value) -> std::optional<std::string> {
         edit1Change(program.state, value);
         return std::nullopt;
       }},
      shell::fileOption("--input", "the data file (default in.txt)", program.input),
      {"--fit", "", "axes fitted to the tests instead of the fixed scale",
       [&program](const std::string&) -> std::optional<std::string> {
         program.fitChart = true;
         return std::nullopt;
       }},
  };
}

}  // namespace rankstep::app
