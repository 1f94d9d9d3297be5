// The data-file reader of rankstep: reals separated by white space.
//
// Characters with codes 0 to 32 separate numbers; a number runs to the next
// such character, at most 64 characters (a longer run is split and its rest
// read as the next number). A number has the form [+|-] digits ["." digits]
// [(E|e) [+|-] digits] with "." whatever the locale (a leading or trailing
// point is accepted: ".5", "5."). A Ctrl-Z character (code 26) ends the data.
// Each value is read as the nearest extended real, held as the nearest
// double and widened back, so every value of the series is a double.
//
// Every number of the file before any Ctrl-Z is kept, the last one included
// whether or not white space follows it; except in an interval file (every
// line 23 characters and CR LF, as gasrun writes them) whose last line lacks
// its line break, as a program killed while appending leaves it: that line
// is cut, and its value is left out.
//
// The file is parsed as it is read, so that the first token that is not a
// number ends the reading at once, and the values are bounded by the memory
// the program can take: a pipe or a device that never ends (`yes 1.5 |`,
// /dev/urandom) cannot fill the memory. A pipe, a terminal or a device is
// waited for in steps that ask the observer whether to stop.
//
// A regular file is read under a shared lock on its runs (interval_file.h):
// a gasrun appending a run to it finishes the run first, and the reader
// waits, telling the observer so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/run_observer.h"
#include "platform/types.h"

namespace platform {

// The cut last line of an interval file.
struct CutLine {
  std::int64_t line = 0;   // 1-based
  std::int64_t bytes = 0;  // of the 25 a whole line has
  friend bool operator==(const CutLine&, const CutLine&) = default;
};

struct DataSeries {
  extendedvektor values;  // values[1..valueCount] in file order; values[0] = 0
  std::int32_t valueCount = 0;
  std::optional<CutLine> cutLine;
};

// Reads the file, reporting the phase "Datei lesen" in bytes (its size as
// the steps of a regular file) and stopping with RunCancelled when the
// observer asks. Throws UserError: "Datei nicht gefunden" for a missing
// file, "E/A-Fehler %d" for other failures of the file, and a message for
// more values than the memory can take; and DataFileError, with the 1-based
// line and the text of the token, for the first token that is not a number
// ("Ungültige numerische Eingabe") or lies beyond the double range
// ("Gleitkommaüberlauf").
DataSeries readDataFile(const std::string& path, RunObserver& observer = silentObserver());

// The same reader on text held in memory.
DataSeries readDataText(std::string_view text);

// One token of the file to its value (already rounded through double).
// Throws UserError as readDataFile does.
long double dataTokenValue(std::string_view token);

// The bytes a value takes while a series is read and widened (its double,
// room for the array to grow, its extended real).
inline constexpr std::uint64_t kBytesPerValueRead = 32;

}  // namespace platform
