/*
 * Builds the option table, whose handlers write straight into the caller's objects while the
 * command line is parsed. The handlers written out here return nothing for an accepted argument,
 * or a text that says what is wrong with it. They hold references, so the state and the engine
 * must outlive the table.
 */
#include "gasrun/app/gasrun_options.h"

#include "patterntest/permutation_reference.h"

namespace gasrun::app {

shell::OptionTable gasrunOptions(GasrunState& state, shell::HeadlessSettings& settings,
                                 EngineKind& engine, std::optional<std::int64_t>& permutations) {
  return {
      {"--temperature", "TEXT",
       "the gas's temperature in kelvin, a positive real number with the decimal separator "
       "of the locale (default 300, also for an empty text)",
       [&state](const std::string& value) -> std::optional<std::string> {
         // The same function serves the window's field, so a text is treated alike from both
         // sides; this handler itself reports no problem.
         edit1Change(state, value);
         return std::nullopt;
       }},
      {"--events", "TEXT",
       "the number of events to simulate, collisions and reflections at the wall together, a "
       "natural number (default 1000, also for an empty text)",
       [&state](const std::string& value) -> std::optional<std::string> {
         edit2Change(state, value);
         return std::nullopt;
       }},
      shell::seedOption(settings),
      shell::runsOption(settings),
      {"--threads", "N",
       "1 keeps a run on one core (for many runs side by side); 2, the default with two "
       "cores, replays beside the events, shares the kernel density's points and makes "
       "out.txt's lines while the statistics run. The results are the same",
       [&engine](const std::string& value) -> std::optional<std::string> {
         if (value == "1") {
           engine = EngineKind::fastOneThread;
         } else if (value == "2") {
           engine = EngineKind::fast;
         } else {
           // Any other text, "02" or an empty one included, is refused and leaves the engine as it
           // was.
           return "--threads needs 1 or 2, not '" + value + "'";
         }
         return std::nullopt;
       }},
      shell::permutationsOption(
          "random permutations for each test's p, seeded from the run's seed (default 0: the "
          "chi-square approximation only)",
          patterntest::kMostPermutations, permutations),
  };
}

}  // namespace gasrun::app
