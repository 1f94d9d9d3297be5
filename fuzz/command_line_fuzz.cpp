// The command line of both programs on arbitrary arguments (the input split
// at NUL bytes): it is parsed against each program's option table into a
// mode without crashing, and an invalid line always says what is wrong.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gasrun/app/gasrun_options.h"
#include "rankstep/app/rankstep_options.h"
#include "shell/headless_settings.h"

namespace {

void check(const shell::OptionTable& programOptions, shell::HeadlessSettings& settings,
           const std::vector<std::string>& arguments) {
  shell::OptionTable table = programOptions;
  for (shell::Option& o : shell::outputOptions(settings)) table.push_back(std::move(o));
  const shell::CommandLine line = shell::parseCommandLine(table, arguments);
  if (line.mode == shell::Mode::invalid && line.problem.empty()) std::abort();
  if (line.mode == shell::Mode::headless && settings.runs < 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  {
    gasrun::GasrunState state;
    shell::HeadlessSettings settings;
    gasrun::EngineKind engine = gasrun::EngineKind::fast;
    std::optional<std::int64_t> permutations;
    check(gasrun::app::gasrunOptions(state, settings, engine, permutations), settings, arguments);
  }
  {
    rankstep::app::RankstepProgram program;
    shell::HeadlessSettings settings;
    check(rankstep::app::rankstepOptions(program, settings), settings, arguments);
  }
  return 0;
}
