// What a shell (the window or the headless mode) gives one run of either
// program, and how it learns what the run reached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/run_observer.h"
#include "platform/table_file.h"
#include "platform/text_metrics.h"

namespace platform {

struct RunRequest {
  // The user's locale's decimal separator, for the number texts in and out.
  std::string decimalSeparator = ".";
  // The data file the run reads, relative to the working directory ("-":
  // standard input).
  std::string dataPath = "in.txt";
  // How the data file's table is read: one column; none: the plain reader,
  // numbers one after the other.
  std::optional<TableOptions> table{};
  // The generator's seed; none: the run takes one from the clock.
  std::optional<std::uint64_t> seed{};
  // B, the most random permutations from which a test's p is taken; 0: the
  // chi-square approximation only; none: the program's default.
  std::optional<std::int64_t> permutations{};
  // Told of the run's phases and steps, and asked whether to stop; none:
  // nobody watches.
  RunObserver* observer = nullptr;
  // The sizes of texts in the font the run is drawn in; none: estimated.
  const TextMetrics* textMetrics = nullptr;

  RunObserver& observerOrSilent() const { return observer ? *observer : silentObserver(); }
};

}  // namespace platform
