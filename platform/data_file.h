// The data-file reader of rankstep: reals separated by white space.
//
// Characters with codes 0 to 32 separate numbers; a number runs to the next
// such character, at most 64 characters (a longer run is split and its rest
// read as the next number). A number has the form [+|-] digits ["." digits]
// [(E|e) [+|-] digits] with "." whatever the locale (a leading or trailing
// point is accepted: ".5", "5."). A Ctrl-Z character (code 26) ends the data;
// a UTF-8 byte order mark at the start is skipped. Each value is read as the
// nearest extended real, held as the nearest double and widened back, so
// every value of the series is a double.
//
// Every number of the file before any Ctrl-Z is kept, the last one included
// whether or not white space follows it; except in an interval file (every
// line 23 characters and CR LF, as gasrun writes them) whose last line lacks
// its line break, as a program killed while appending leaves it: that line
// is cut, and its value is left out.
//
// The file is read as it comes (data_source.h): parsed as it is read, ended
// by the first token that is not a number, bounded by the memory the
// program can take, and read under a shared lock on its runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data_source.h"
#include "platform/run_observer.h"
#include "platform/types.h"
#include "platform/user_error.h"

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
  // When two or more lines hold values and every one holds the same
  // number of them, 2 or more: that number (a table's rows, read one after
  // the other as one series); else 0.
  std::int32_t valuesPerLine = 0;
};

// Reads the file ("-": standard input), reporting the phase "Datei lesen" in
// bytes (its size as the steps of a regular file) and stopping with
// RunCancelled when the observer asks. Throws UserError: "Datei nicht
// gefunden" for a missing file, "E/A-Fehler %d" for other failures of the
// file, and a message for more values than the memory can take; and
// DataFileError, with the 1-based line, the text of the token and what may
// help, for the first token that is not a number ("Ungültige numerische
// Eingabe") or lies beyond the double range ("Gleitkommaüberlauf").
DataSeries readDataFile(const std::string& path, RunObserver& observer = silentObserver());

// The same reader on text held in memory.
DataSeries readDataText(std::string_view text);

// How many values the reader takes from the file, without keeping them.
// Throws as readDataFile does.
std::int64_t countDataFile(const std::string& path, RunObserver& observer = silentObserver());

// One token of the file to its value (already rounded through double).
// Throws UserError as readDataFile does.
long double dataTokenValue(std::string_view token);

// Whether the token has the form of a number above.
bool hasNumberForm(std::string_view token);

// Whether a cell or token stands for a missing value: empty, "NA", "N/A",
// "#N/A", "#NV", "NaN" (any case) or "-", as R, pandas, numpy and
// spreadsheets write them.
bool isMissingMarker(std::string_view text);

// What may help with a token the reader refused; `first`: it is the first
// token of the file.
InputHint refusedTokenHint(std::string_view token, bool first);

}  // namespace platform
