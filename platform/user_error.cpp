/*
 * Turns failures into the German texts and numeric codes that users meet. A failed file operation
 * goes from errno through ioErrorCode to a UserError, while a data-file error keeps its message
 * and has its position and hint worded separately. Hints come in two wordings, one naming
 * command-line options and one naming the window's dialogs. messageBoxText works on the finished
 * message, since it judges the last character.
 */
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
  // The dynamic type decides, so the error must arrive by reference: a copy sliced to UserError
  // would have lost its detail. The detail returned is a copy and outlives the exception.
  if (const auto* dataFileError = dynamic_cast<const DataFileError*>(&error))
    return dataFileError->detail();
  return std::nullopt;
}

std::string errorDetailText(const ErrorDetail& detail) {
  std::string text = "Zeile " + std::to_string(detail.line);
  if (detail.column > 0) text += ", Spalte " + std::to_string(detail.column);
  return text + ": '" + detail.token + "'";
}

std::string hintText(InputHint hint, HintWording wording) {
  const bool window = wording == HintWording::window;
  // The window's "Öffnen..." shows a file that looks like a table, or whose
  // reading failed with a hint, in its import dialog.
  const std::string dialog = "\"Öffnen...\" im Menü \"Datei\"";
  switch (hint) {
    case InputHint::none:
      return {};
    case InputHint::header:
      return window ? "Eine Kopfzeile? " + dialog + " liest eine Spalte einer Tabelle"
                    : "Eine Kopfzeile? Eine Spalte einer Tabelle liest --column N oder "
                      "--column NAME";
    case InputHint::decimalComma:
      return window ? "Ein Dezimalkomma? " + dialog + " liest Zahlen mit Dezimalkomma"
                    : "Ein Dezimalkomma? --decimal-comma liest 1,5 als 1.5 (mit --column N; "
                      "eine Zahl je Zeile: --column 1)";
    case InputHint::decimalPoint:
      return window ? "Ein Dezimalpunkt: als Dezimalzeichen ist das Komma gewählt"
                    : "Ein Dezimalpunkt: mit --decimal-comma ist das Komma das Dezimalzeichen";
    case InputHint::table:
      return window ? "Zahlen durch ';' oder ',' getrennt: eine Tabelle; " + dialog +
                          " liest eine Spalte"
                    : "Zahlen durch ';' oder ',' getrennt: eine Tabelle; eine Spalte liest "
                      "--column N";
    case InputHint::delimiter:
      return window ? "Ein anderes Trennzeichen? Der Import-Dialog wählt es"
                    : "Ein anderes Trennzeichen? --delimiter tab|space|,|; nennt es";
    case InputHint::missing:
      return window ? "Ein fehlender Wert? " + dialog + " kann fehlende Werte überspringen"
                    : "Ein fehlender Wert? --skip-missing überspringt leere Zellen, NA, "
                      "NaN und - (mit --column N)";
  }
  // Reached only for a value outside the enumeration. The switch has no default label, so a
  // compiler can warn when a new hint lacks a sentence.
  return {};
}

// Returns string literals, so the pointer stays valid for the whole run and is not to be freed.
const char* hintName(InputHint hint) {
  switch (hint) {
    case InputHint::none:
      return "";
    case InputHint::header:
      return "header";
    case InputHint::decimalComma:
      return "decimalComma";
    case InputHint::decimalPoint:
      return "decimalPoint";
    case InputHint::table:
      return "table";
    case InputHint::delimiter:
      return "delimiter";
    case InputHint::missing:
      return "missing";
  }
  return "";
}

// Several causes share one code: a full disk, an exhausted quota and a file too large all give
// 101.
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
      // An errno without a case keeps its own number; zero or a negative value, which names no
      // cause, becomes 100.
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
  // Steps back over continuation bytes (10xxxxxx) to the byte that starts the last character,
  // stopping at index 0 at the latest.
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const auto lead = static_cast<unsigned char>(text[start]);
  if (lead < 0x80) return lead;
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The mask drops the length bits of the lead byte. For "ü", bytes C3 BC, the length is 2 and the
  // mask 0x1F, leaving 3; the loop then gives 3 * 64 + 0x3C = 0xFC.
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
  // "E/A-Fehler 5" gains a full stop, a text ending in a quote or a full stop stays as it is, and
  // an empty one stays empty because its code point is 0.
  if (isLetterOrDigit(lastCodePoint(message))) text += '.';
  return text;
}

}  // namespace platform
