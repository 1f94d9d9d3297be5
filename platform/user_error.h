// The one error type of both programs: a failure that ends a run and reaches
// the user as a German message in a message box (or on standard error in the
// headless mode).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class UserError : public std::runtime_error {
 public:
  explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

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
