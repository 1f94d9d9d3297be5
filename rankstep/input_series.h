// Reading the data file into the series of the run: numbers one after the
// other (the plain reader), or one column of a table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "patterntest/warnings.h"
#include "platform/data_file.h"
#include "platform/run_observer.h"
#include "platform/table_file.h"
#include "rankstep/rankstep_state.h"
#include "rankstep/run_result.h"

namespace rankstep {

// What reading the file tells beside the series.
struct InputRead {
  InputFacts facts;
  std::vector<patterntest::Warning> warnings;  // cutLine, columns, missing
};

// What a run is asked to read, before it reads: the path and the column.
InputFacts requestedInput(const std::string& path,
                          const std::optional<platform::TableOptions>& table);

// Reads the file at `path` ("-": standard input) into
// state.inputSeries[1..valueCount] and state.valueCount, with the table's
// column when `table` is given, reporting the phase "Datei lesen" in bytes
// (and a wait for a program that appends a run to the file). Throws
// UserError ("Datei nicht gefunden", "Ungültige numerische Eingabe",
// "Fehlender Wert", ...); the state then keeps the series of the earlier
// run.
InputRead readInputSeries(RankstepState& state, const std::string& path,
                          const std::optional<platform::TableOptions>& table,
                          platform::RunObserver& observer);

// The warning for a cut last line.
patterntest::Warning cutLineWarning(const platform::CutLine& cut);
// The warning for a file of `perLine` values on every line read whole.
patterntest::Warning columnsWarning(std::int32_t perLine, std::int32_t values);
// The warning for `skipped` missing cells of column `column` among `cells`,
// the first on line `firstLine`.
patterntest::Warning missingWarning(std::int64_t skipped, std::int64_t cells, std::int32_t column,
                                    std::int64_t firstLine);

}  // namespace rankstep
