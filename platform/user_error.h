// The one error type of both programs: a failure that ends a run and reaches
// the user as a German message in a message box (or on standard error in the
// headless mode).
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class UserError : public std::runtime_error {
 public:
  explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

// What may help with a data file the reader cannot take.
enum class InputHint {
  none,
  header,        // a header line: a table's column is read with --column
  decimalComma,  // "1,5": --decimal-comma
  decimalPoint,  // "1.5" with --decimal-comma: a point is no decimal separator then
  table,         // numbers joined by ';' or ',': a table, read by --column
  delimiter,     // a cell holds another delimiter: --delimiter names it
  missing,       // NA, an empty cell: --skip-missing
};

// Where in a data file the first value lies that the reader cannot take.
struct ErrorDetail {
  std::int64_t line = 0;    // 1-based
  std::string token;        // the text of the value, at most 64 characters (bytes of the file)
  std::int32_t column = 0;  // 1-based column of a table; 0 for the plain reader
  InputHint hint = InputHint::none;
  friend bool operator==(const ErrorDetail&, const ErrorDetail&) = default;
};

// A data-file error that knows where it lies. The message stays the
// reader's ("Ungültige numerische Eingabe", ...); the detail is told beside
// it.
class DataFileError : public UserError {
 public:
  DataFileError(const std::string& message, ErrorDetail detail)
      : UserError(message), detail_(std::move(detail)) {}
  const ErrorDetail& detail() const { return detail_; }

 private:
  ErrorDetail detail_;
};

// The detail of an error that has one.
std::optional<ErrorDetail> errorDetailOf(const std::exception& error);

// The detail as the programs tell it: "Zeile 2: 'abc'", "Zeile 7, Spalte 2:
// 'NA'".
std::string errorDetailText(const ErrorDetail& detail);

// Whom a hint speaks to: the command line names options, the window its
// import dialog.
enum class HintWording { commandLine, window };

// The hint's German sentence; empty for InputHint::none.
std::string hintText(InputHint hint, HintWording wording = HintWording::commandLine);

// The hint's name in the report: "header", "decimalComma", ...; empty for
// none.
const char* hintName(InputHint hint);

// The messages users meet. Each returns the text exactly as the programs
// show it before the message-box rule is applied.
namespace messages {
std::string notAReal(std::string_view text);
std::string notAnInteger(std::string_view text);
inline constexpr const char* invalidOperation = "Ungültige Gleitkommaoperation";
inline constexpr const char* divisionByZero = "Gleitkommadivision durch Null";
inline constexpr const char* overflow = "Gleitkommaüberlauf";
inline constexpr const char* fileNotFound = "Datei nicht gefunden";
inline constexpr const char* invalidNumericInput = "Ungültige numerische Eingabe";
std::string ioError(int code);
}  // namespace messages

// Input/output failures carry the code of the classic run-time library
// (2 file not found, 5 access denied, 101 disk write error, ...), not errno.
int ioErrorCode(int errnoValue);

// The UserError of a failed file operation: "Datei nicht gefunden" for a
// missing file, "E/A-Fehler %d" for every other cause.
UserError ioFailure(int errnoValue);

// The text a message box shows: a full stop is added when the message ends
// in a letter or a digit.
std::string messageBoxText(std::string_view message);

}  // namespace platform
