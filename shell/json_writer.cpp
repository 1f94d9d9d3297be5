/*
 * Writes JSON straight to the stream as the calls arrive, keeping only a stack of open brackets
 * and a flag for a key that waits for its value. Members, elements and keys pass through
 * beforeValue, which alone decides on comma, line break and indentation. Calls must nest properly,
 * with one value after each key and an end for each begin, since nothing here checks it.
 */
#include "shell/json_writer.h"

#include <charconv>
#include <cmath>

namespace shell {

namespace {

// The length of the valid UTF-8 character at text[i], or 0 when none starts
// there (a stray continuation byte, an overlong form, a surrogate, a code
// point beyond U+10FFFF or a cut sequence).
std::size_t validCharacterLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t j) { return static_cast<unsigned char>(text[j]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t minimum = 0;
  char32_t code = 0;
  if (lead < 0x80) return 1;
  // C0 and C1 could start only overlong forms, and F5 upwards only code points beyond U+10FFFF, so
  // these leads are refused at once.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, minimum = 0x80, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, minimum = 0x800, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, minimum = 0x10000, code = lead & 0x07;
  else
    return 0;
  if (i + length > text.size()) return 0;
  for (std::size_t j = i + 1; j < i + length; ++j) {
    if ((byte(j) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(j) & 0x3F);
  }
  // E2 82 AC builds 2, then 0x82, then 0x20AC, which passes. E0 80 80 yields 0, below its minimum
  // of 0x800, and ED A0 80 yields the surrogate 0xD800.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string jsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = validCharacterLength(text, i);
      if (length == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
        // Only one byte is skipped, so the rest is examined afresh: E2 82 41 becomes two
        // replacement characters and "A".
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

std::string extendedText(long double value) {
  // Sign, 21 digits, point and a four-digit exponent with its sign take 29 characters, so the
  // 80-bit format fits.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 20);
  return std::string(buffer, result.ptr);
}

void JsonWriter::beforeValue() {
  // A value after its key stays on the key's line; the key has already written the separator.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  out_ << (levels_.back().empty ? "\n" : ",\n") << std::string(2 * levels_.size(), ' ');
  levels_.back().empty = false;
}

void JsonWriter::begin(char bracket) {
  // Must precede the push: the bracket is a value of the enclosing level and takes that level's
  // comma and indentation.
  beforeValue();
  out_ << bracket;
  levels_.push_back({});
}

void JsonWriter::end(char bracket) {
  const bool empty = levels_.back().empty;
  // Popped before indenting, so the closing bracket lines up with the line that opened it; an
  // empty container stays on one line as [] or {}.
  levels_.pop_back();
  if (!empty) out_ << '\n' << std::string(2 * levels_.size(), ' ');
  out_ << bracket;
  if (levels_.empty()) out_ << '\n';
}

JsonWriter& JsonWriter::beginObject() {
  return begin('{'), *this;
}
JsonWriter& JsonWriter::endObject() {
  return end('}'), *this;
}
JsonWriter& JsonWriter::beginArray() {
  return begin('['), *this;
}
JsonWriter& JsonWriter::endArray() {
  return end(']'), *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  beforeValue();
  out_ << jsonString(name) << ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  beforeValue();
  out_ << jsonString(text);
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
  beforeValue();
  out_ << value;
  return *this;
}

JsonWriter& JsonWriter::unsignedInteger(std::uint64_t value) {
  beforeValue();
  out_ << value;
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  beforeValue();
  out_ << (value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::null() {
  beforeValue();
  out_ << "null";
  return *this;
}

JsonWriter& JsonWriter::number17(double value) {
  // null() calls beforeValue itself, so this test comes first; otherwise a second separator would
  // be written.
  if (!std::isfinite(value)) return null();
  beforeValue();
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 16);
  out_.write(buffer, result.ptr - buffer);
  return *this;
}

JsonWriter& JsonWriter::real(double value) {
  if (!std::isfinite(value)) return null();
  beforeValue();
  char buffer[32];
  // Without a format to_chars gives the shortest text that reads back to the same double: 0.1
  // stays 0.1, where number17 writes 1.0000000000000001e-01.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.write(buffer, result.ptr - buffer);
  return *this;
}

JsonWriter& JsonWriter::extended(long double value) {
  // Being a string, an infinite value comes out as "inf" here, not as null.
  return string(extendedText(value));
}

JsonWriter& JsonWriter::stringOrNull(const std::optional<std::string>& text) {
  return text ? string(std::string_view(*text)) : null();
}

JsonWriter& JsonWriter::integerOrNull(const std::optional<std::int32_t>& value) {
  return value ? integer(std::int64_t{*value}) : null();
}

}  // namespace shell
