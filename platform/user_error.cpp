#include "platform/user_error.h"

#include <cerrno>
#include <cstdint>

namespace platform {

namespace messages {
std::string notAReal(std::string_view text) {
  return "'" + std::string(text) + "' ist kein gültiger Gleitkommawert";
}
std::string notAnInteger(std::string_view text) {
  return "'" + std::string(text) + "' ist kein gültiger Integerwert";
}
std::string ioError(int code) {
  return "E/A-Fehler " + std::to_string(code);
}
}  // namespace messages

std::optional<ErrorDetail> errorDetailOf(const std::exception& error) {
  if (const auto* dataFileError = dynamic_cast<const DataFileError*>(&error))
    return dataFileError->detail();
  return std::nullopt;
}

std::string errorDetailText(const ErrorDetail& detail) {
  return "Zeile " + std::to_string(detail.line) + ": '" + detail.token + "'";
}

int ioErrorCode(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    default:
      return errnoValue > 0 ? errnoValue : 100;
  }
}

UserError ioFailure(int errnoValue) {
  const int code = ioErrorCode(errnoValue);
  if (code == 2) return UserError(messages::fileNotFound);
  return UserError(messages::ioError(code));
}

namespace {
// The last code point of a UTF-8 text, or 0 for an empty text.
char32_t lastCodePoint(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const auto lead = static_cast<unsigned char>(text[start]);
  if (lead < 0x80) return lead;
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t code = lead & (0xFF >> (length + 1));
  for (std::size_t i = start + 1; i < text.size(); ++i)
    code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return code;
}

bool isLetterOrDigit(char32_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // Latin-1 letters (umlauts, sharp s) but not the multiplication and
  // division signs; every code point beyond Latin-1 counts as a letter.
  if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
  return c > 0xFF;
}
}  // namespace

std::string messageBoxText(std::string_view message) {
  std::string text(message);
  if (isLetterOrDigit(lastCodePoint(message))) text += '.';
  return text;
}

}  // namespace platform
