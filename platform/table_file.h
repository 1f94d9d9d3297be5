// The table reader of rankstep: one column of a delimited text table, as
// spreadsheets, R (write.csv, write.table), pandas (to_csv) and numpy
// (savetxt) write them.
//
// Cells are separated by a tab, ";", "," or runs of blanks and tabs
// (leading and trailing ones ignored); the delimiter is detected from the
// first rows (the first of tab, ";", "," and blanks that splits every row
// into the same number of cells, two or more) unless the options name it.
// A cell in double quotes may hold delimiters, line breaks and doubled
// quotes, as RFC 4180 has them; blanks around an unquoted cell are no part
// of it. Lines end in LF or CR LF; a line of blanks only is skipped; a row
// is complete at the end of the file without a line break, and a UTF-8 byte
// order mark at the start is skipped. A Ctrl-Z outside quotes ends the data,
// as in the plain reader.
//
// The column is chosen by number (1 is the first, row names included) or by
// name: the first header cell equal to the name, else equal ignoring the
// case of ASCII letters. The first row is a header when its cell in that
// column is not a number (or it names the column); a header one cell
// shorter than the rows (R's write.table) names the columns after the row
// names. With a decimal comma "1,5" is 1.5, a comma is then no delimiter
// and a point is refused.
//
// A cell of the column is a number of the plain reader's form (at most 64
// characters), converted exactly as the plain reader converts it, so a
// column gives the same series as its numbers written one a line. An empty
// cell, NA, N/A, #N/A, #NV, NaN (any case), "-" and a row too short for the
// column are missing: an error naming line and column, or skipped and
// counted. An interval file of gasrun whose last line is cut loses that
// line, as in the plain reader.
//
// The file is read as it comes (data_source.h): the first rows (at most
// 64 KiB) are held to find the layout, then the rest is parsed as it is
// read, without holding more than the values and one buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_file.h"
#include "platform/run_observer.h"

namespace platform {

enum class Delimiter { tab, semicolon, comma, whiteSpace };

// "tab", ";", ",", "space": the names of the option and the report.
const char* delimiterName(Delimiter delimiter);
// The delimiter of that name (also "\t", "semicolon", "comma"), or none.
std::optional<Delimiter> delimiterNamed(std::string_view name);

struct TableOptions {
  std::int32_t columnNumber = 1;       // 1-based, when columnName is empty
  std::string columnName;              // a header cell; empty: by number
  std::optional<Delimiter> delimiter;  // none: detected
  bool decimalComma = false;
  bool skipMissing = false;
  std::optional<bool> header;  // none: detected
  friend bool operator==(const TableOptions&, const TableOptions&) = default;
};

// How the reader takes the table.
struct TableLayout {
  Delimiter delimiter = Delimiter::whiteSpace;
  std::int32_t columnNumber = 1;          // 1-based, counted in the rows of values
  std::optional<std::string> columnName;  // the column's header cell
  bool header = false;
  bool rowNames = false;     // the header has one cell fewer than the rows
  std::int32_t columns = 0;  // the most cells of a row among the first rows
};

struct TableSeries {
  DataSeries series;  // its valuesPerLine stays 0
  TableLayout layout;
  std::int64_t skippedMissing = 0;    // missing cells skipped
  std::int64_t firstMissingLine = 0;  // the line of the first of them
};

// Reads the column of the file ("-": standard input) as readDataFile reads
// numbers: the phase "Datei lesen", RunCancelled, UserError for the file and
// the memory, DataFileError (line, token, column, hint) for the first cell
// that is no number ("Ungültige numerische Eingabe", "Gleitkommaüberlauf")
// or is missing ("Fehlender Wert"). A column that no row of the first rows
// reaches, a name that no header cell has, and a comma that may be a
// decimal comma or a delimiter are UserErrors before any value.
TableSeries readTableFile(const std::string& path, const TableOptions& options,
                          RunObserver& observer = silentObserver());

// The same reader on text held in memory, handed to it in pieces of
// `pieceSize` bytes as a file's pieces come.
TableSeries readTableText(std::string_view text, const TableOptions& options,
                          std::size_t pieceSize = SIZE_MAX);

// What the reader would find, without keeping the values.
struct TableCount {
  std::int64_t values = 0;
  std::int64_t skippedMissing = 0;
  TableLayout layout;
};
TableCount countTableFile(const std::string& path, const TableOptions& options,
                          RunObserver& observer = silentObserver());

// The bytes of the first rows that the reader holds to find the layout.
inline constexpr std::size_t kTableSampleBytes = std::size_t{64} * 1024;

// The layout the reader takes for a file that begins with `head`
// (`complete`: the whole file). Throws UserError as the reader does before
// any value.
TableLayout tableLayout(std::string_view head, bool complete, const TableOptions& options);

// The first rows of `head` that hold anything, split at `delimiter` (at
// most `maxRows`, each cell at most 256 bytes).
std::vector<std::vector<std::string>> tableRows(std::string_view head, Delimiter delimiter,
                                                std::size_t maxRows);

// Whether a file that begins with `head` is better read as a table than
// as numbers one after another: the plain reader refuses its first rows
// (a header, decimal commas, ";" or "," between numbers, NA), or they hold
// the same number of values each, two or more.
bool looksLikeTable(std::string_view head, bool complete);

}  // namespace platform
