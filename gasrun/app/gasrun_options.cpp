#include "gasrun/app/gasrun_options.h"

namespace gasrun::app {

shell::OptionTable gasrunOptions(GasrunState& state, shell::HeadlessSettings& settings) {
  return {
      {"--temperature", "TEXT", "Edit1's text as typed, in kelvin (default 300)",
       [&state](const std::string& value) -> std::optional<std::string> {
         edit1Change(state, value);
         return std::nullopt;
       }},
      {"--events", "TEXT", "Edit2's text as typed, the number of events (default 1000)",
       [&state](const std::string& value) -> std::optional<std::string> {
         edit2Change(state, value);
         return std::nullopt;
       }},
      shell::seedOption(settings),
      shell::runsOption(settings),
  };
}

}  // namespace gasrun::app
