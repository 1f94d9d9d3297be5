#include "rankstep/app/rankstep_options.h"

#include "patterntest/permutation_reference.h"
#include "rankstep/calculation_run.h"
#include "shell/headless_settings.h"

namespace rankstep::app {

shell::OptionTable rankstepOptions(RankstepProgram& program, shell::HeadlessSettings& settings) {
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
      {"--seed", "N",
       "seed of the verdict's permutations (otherwise the clock), +1 for each further run",
       shell::seedOption(settings).take},
      {"--permutations", "B",
       "random permutations for the verdict's p (default: 9999 where the values hold ties or "
       "k < 5 t!; 0: the chi-square approximation only)",
       [&program](const std::string& value) -> std::optional<std::string> {
         const auto b = shell::unsignedNumber(
             value, 0, static_cast<std::uint64_t>(patterntest::kMostPermutations));
         if (!b)
           return "--permutations needs a whole number from 0 to " +
                  std::to_string(patterntest::kMostPermutations) + ", not '" + value + "'";
         program.permutations = static_cast<std::int64_t>(*b);
         return std::nullopt;
       }},
  };
}

}  // namespace rankstep::app
