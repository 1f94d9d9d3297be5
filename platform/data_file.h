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
// whether or not white space follows it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

struct DataSeries {
  extendedvektor values;  // values[1..valueCount] in file order; values[0] = 0
  std::int32_t valueCount = 0;
};

// Called now and then while a file is read: bytes read so far and in all.
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Reads the file. Throws UserError: "Datei nicht gefunden" for a missing
// file, "E/A-Fehler %d" for other failures of the file; and DataFileError,
// with the 1-based line and the text of the token, for the first token
// that is not a number ("Ungültige numerische Eingabe") or lies beyond the
// double range ("Gleitkommaüberlauf").
DataSeries readDataFile(const std::string& path, const ReadProgress& progress = {});

// The same reader on text held in memory.
DataSeries readDataText(std::string_view text);

// One token of the file to its value (already rounded through double).
// Throws UserError as readDataFile does.
long double dataTokenValue(std::string_view token);

}  // namespace platform
