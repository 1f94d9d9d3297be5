/*
 * Compares the JSON text written to a string stream with literal expectations, byte for byte.
 * Number texts are checked a second way, by parsing them back to the same double or long double,
 * and the long double ones also against the C library's own formatting. The nested document is
 * parsed by Qt at the end, so that a mistake shared by the writer and the expected text, such as a
 * missing comma, still fails.
 */
#include "shell/json_writer.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <QJsonDocument>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace shell {
namespace {

// Bytes that are not valid UTF-8 become U+FFFD, the bytes EF BF BD, so the literal stays valid
// text whatever comes in. In the overlong, surrogate and out-of-range cases each bad byte gets its
// own replacement: the three bytes ED A0 80 give three of them.
TEST(JsonString, EscapesAndKeepsTheTextValidUtf8) {
  struct Case {
    std::string text;
    std::string literal;
    const char* why;
  };
  // Each text as printf("%.16e") writes it.
  const Case cases[] = {
      {"", R"("")", "empty"},
      {"Datei nicht gefunden.", R"("Datei nicht gefunden.")", "plain"},
      {"'a\"b\\c'", R"("'a\"b\\c'")", "quote and backslash"},
      {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")", "short escapes"},
      // DEL is no control character in JSON.
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\"", "other control characters"},
      {std::string("a\0b", 3), R"("a\u0000b")", "a NUL byte"},
      {"Länge € 😀", "\"Länge € 😀\"", "two-, three- and four-byte characters pass"},
      {"\xff", "\"\xEF\xBF\xBD\"", "a byte that starts no character"},
      {"a\xc3", "\"a\xEF\xBF\xBD\"", "a character cut at the end"},
      {"\xc0\xaf", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "an overlong form, byte by byte"},
      {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "a surrogate"},
      {"\xf4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
       "beyond U+10FFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonString(c.text), c.literal) << c.why;
}

// "%.20Le" by the C library in the C locale: the reference.
std::string printfText(long double value) {
  // uselocale changes the calling thread alone, so other threads keep their decimal point. The
  // previous locale has to be back in place before freelocale, because freeing a locale still in
  // use is undefined.
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t previous = uselocale(c);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.20Le", value);
  uselocale(previous);
  freelocale(c);
  return buffer;
}

TEST(ExtendedText, TwentyOneDigitsAsPrintfWritesThem) {
  EXPECT_EQ(extendedText(1.0L), "1.00000000000000000000e+00");
  EXPECT_EQ(extendedText(-2.5L), "-2.50000000000000000000e+00");
  // The largest and smallest values and -1e-4000 reach four-digit exponents, and zero has no
  // leading digit to scale by.
  const long double values[] = {0.1L,
                                0.8L,
                                33.64L,
                                39.95L / 5.023L,
                                -1e-4000L,
                                std::numeric_limits<long double>::max(),
                                std::numeric_limits<long double>::denorm_min(),
                                0.0L};
  for (const long double v : values) {
    const std::string text = extendedText(v);
    EXPECT_EQ(text, printfText(v));
    // A 64-bit significand needs up to 21 decimal digits to be told from its neighbours: one
    // before the point and the 20 after it.
    EXPECT_EQ(std::strtold(text.c_str(), nullptr), v) << text << " identifies the value";
  }
}

TEST(JsonWriter, Number17HasSeventeenDigitsThatIdentifyTheDouble) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.41, "4.0999999999999998e-01"},  // the double nearest 0.41 lies below it
      {1.0, "1.0000000000000000e+00"},       {0.0, "0.0000000000000000e+00"},
      {0.1 + 0.2, "3.0000000000000004e-01"},  // 17 digits tell it from 0.3
      {5e-324, "4.9406564584124654e-324"},    // the smallest subnormal
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    JsonWriter(out).number17(c.value);
    EXPECT_EQ(out.str(), c.text);
    EXPECT_EQ(std::strtod(out.str().c_str(), nullptr), c.value);
  }
  // JSON has no NaN, so null takes its place. A lone value also ends without a newline, while the
  // outermost object below ends with one.
  std::ostringstream out;
  JsonWriter(out).number17(std::nan(""));
  EXPECT_EQ(out.str(), "null");
}

TEST(JsonWriter, NestedValuesAsValidJson) {
  std::ostringstream out;
  JsonWriter json(out);
  // Each call returns the writer, so a key and its value chain. Inside an object a key comes
  // before every value; the objects in the array follow one another without keys.
  json.beginObject();
  json.key("program").string("rankstep");
  json.key("t").integerOrNull(std::nullopt);
  json.key("valueCount").integerOrNull(1251);
  json.key("tests").beginArray();
  json.beginObject().key("n").integer(1000).key("inside").boolean(true).endObject();
  json.beginObject().key("n").integer(1250).key("inside").boolean(false).endObject();
  json.endArray();
  // An empty array stays "[]" on one line, with no line break or indentation between the brackets.
  json.key("empty").beginArray().endArray();
  json.key("shareText").stringOrNull(std::nullopt);
  json.key("seconds").beginObject().key("total").real(0.25).endObject();
  json.key("notFinite").real(std::nan(""));
  // The extended value appears as a quoted string, since a reader that takes JSON numbers as
  // doubles would lose its last digits.
  json.key("statistic").extended(1.0L);
  json.endObject();
  EXPECT_EQ(out.str(),
            "{\n"
            "  \"program\": \"rankstep\",\n"
            "  \"t\": null,\n"
            "  \"valueCount\": 1251,\n"
            "  \"tests\": [\n"
            "    {\n"
            "      \"n\": 1000,\n"
            "      \"inside\": true\n"
            "    },\n"
            "    {\n"
            "      \"n\": 1250,\n"
            "      \"inside\": false\n"
            "    }\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"shareText\": null,\n"
            "  \"seconds\": {\n"
            "    \"total\": 0.25\n"
            "  },\n"
            "  \"notFinite\": null,\n"
            "  \"statistic\": \"1.00000000000000000000e+00\"\n"
            "}\n");
  QJsonParseError error;
  QJsonDocument::fromJson(QByteArray::fromStdString(out.str()), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
}

}  // namespace
}  // namespace shell
