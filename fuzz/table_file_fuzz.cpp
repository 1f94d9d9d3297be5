// The table reader on arbitrary bytes and options: it either gives a series
// whose every value is a finite double, or fails with a UserError; and the
// text handed over in small pieces, as a file's pieces come, gives the same
// series or the same error as in one piece.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/table_file.h"
#include "platform/user_error.h"

namespace {

struct Outcome {
  platform::TableSeries table;
  std::string error;
  std::optional<platform::ErrorDetail> detail;
};

Outcome read(std::string_view text, const platform::TableOptions& options, std::size_t piece) {
  Outcome outcome;
  try {
    outcome.table = platform::readTableText(text, options, piece);
  } catch (const platform::UserError& error) {
    outcome.error = error.what();
    outcome.detail = platform::errorDetailOf(error);
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the options and the size of the pieces.
  const std::uint8_t choice = data[0];
  const std::size_t piece = 1 + data[1] % 7;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  platform::TableOptions options;
  options.columnNumber = 1 + (choice & 3);
  if (choice & 4) options.columnName = (choice & 8) ? "x" : "Wert";
  switch ((choice >> 4) & 3) {
    case 1:
      options.delimiter = platform::Delimiter::semicolon;
      break;
    case 2:
      options.delimiter = platform::Delimiter::comma;
      break;
    case 3:
      options.delimiter = platform::Delimiter::whiteSpace;
      break;
    default:
      break;
  }
  options.decimalComma = (choice & 64) != 0;
  options.skipMissing = (choice & 128) != 0;

  const Outcome whole = read(text, options, SIZE_MAX);
  if (whole.error.empty()) {
    const platform::DataSeries& series = whole.table.series;
    if (series.values.size() != static_cast<std::size_t>(series.valueCount) + 1) std::abort();
    for (std::int32_t i = 1; i <= series.valueCount; ++i) {
      const long double v = series.values[static_cast<std::size_t>(i)];
      if (!std::isfinite(v) || static_cast<long double>(static_cast<double>(v)) != v) std::abort();
    }
  }
  const Outcome pieces = read(text, options, piece);
  if (pieces.error != whole.error || pieces.detail != whole.detail) std::abort();
  if (whole.error.empty()) {
    const platform::TableSeries& a = whole.table;
    const platform::TableSeries& b = pieces.table;
    if (a.series.values != b.series.values || a.series.cutLine != b.series.cutLine ||
        a.skippedMissing != b.skippedMissing || a.layout.columnNumber != b.layout.columnNumber ||
        a.layout.header != b.layout.header || a.layout.delimiter != b.layout.delimiter)
      std::abort();
  }
  return 0;
}
