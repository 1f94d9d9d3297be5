// A small JSON writer for the headless reports: objects and arrays indented
// by two blanks, strings escaped (quote, backslash, control characters) and
// made valid UTF-8 (a byte that starts no valid character becomes U+FFFD),
// extended reals as strings of 21 significant digits ("%.20Le"), which
// identify the 80-bit value exactly.
//
//   JsonWriter json(out);
//   json.beginObject();
//   json.key("program").string("rankstep");
//   json.key("tests").beginArray();
//   ...
//   json.endArray();
//   json.endObject();  // the outermost end adds a line break
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  // Inside an object: the name of the next value.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  JsonWriter& integer(std::int64_t value);
  JsonWriter& unsignedInteger(std::uint64_t value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // A double in its shortest exact form; null when it is not finite.
  JsonWriter& real(double value);
  // A double as a JSON number with 17 significant digits ("4.1000000000000003e-01"),
  // which identify it exactly; null when it is not finite.
  JsonWriter& number17(double value);
  // An extended real as a string, "%.20Le" independent of the C locale.
  JsonWriter& extended(long double value);

  // null for an empty optional.
  JsonWriter& stringOrNull(const std::optional<std::string>& text);
  JsonWriter& integerOrNull(const std::optional<std::int32_t>& value);

 private:
  void beforeValue();
  void begin(char bracket);
  void end(char bracket);

  struct Level {
    bool empty = true;
  };
  std::ostream& out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// text as a JSON string literal, quotes included.
std::string jsonString(std::string_view text);

// The "%.20Le" text of an extended real, with "." whatever the locale.
std::string extendedText(long double value);

}  // namespace shell
