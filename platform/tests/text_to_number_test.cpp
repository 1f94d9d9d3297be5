#include "platform/text_to_number.h"

#include <gtest/gtest.h>

#include "platform/user_error.h"

namespace platform {
namespace {

TEST(TextToReal, AcceptedForms) {
  struct Case {
    const char* text;
    const char* separator;
    long double expected;
  };
  const Case cases[] = {
      {"300", ",", 300.0L},       {"3,9", ",", 3.9L},
      {"3.9", ".", 3.9L},         {"  3,9  ", ",", 3.9L},
      {"-2,5E-3", ",", -2.5e-3L}, {"+1e3", ",", 1000.0L},
      {",5", ",", 0.5L},          {"5,", ",", 5.0L},
      {"0,1", ",", 0.1L},      // the extended nearest to 0.1, not the double
      {"1e-5000", ",", 0.0L},  // underflow passes silently
  };
  for (const auto& c : cases) EXPECT_EQ(textToReal(c.text, c.separator), c.expected) << c.text;
  // A separator of more than one byte (Arabic decimal separator in UTF-8).
  EXPECT_EQ(textToReal("1\u066B5", "\u066B"), 1.5L);
}

TEST(TextToReal, RejectedTextsGiveTheMessage) {
  const char* texts[] = {"abc", "",       "  ",   "3.9", "1e",  "1e+",   "+", "-",
                         "1 2", "1e5000", "0x10", "inf", "nan", "1,2,3", ",", "1e5,0"};
  for (const char* text : texts) {
    try {
      textToReal(text, ",");
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()),
                "'" + std::string(text) + "' ist kein gültiger Gleitkommawert");
    }
  }
}

TEST(TextToInteger, AcceptedAndRejected) {
  EXPECT_EQ(textToInteger("1000"), 1000);
  EXPECT_EQ(textToInteger(" 42 "), 42);
  EXPECT_EQ(textToInteger("-7"), -7);
  EXPECT_EQ(textToInteger("+7"), 7);
  EXPECT_EQ(textToInteger("0"), 0);
  EXPECT_EQ(textToInteger("2147483647"), 2147483647);
  EXPECT_EQ(textToInteger("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(textToInteger("0000000000000000000012"), 12);
  const char* texts[] = {"2147483648", "-2147483649", "1.5", "1,5",
                         "1e3",        "abc",         "",    "99999999999999999999999",
                         "+",          "1 2",         "0x10"};
  for (const char* text : texts) {
    try {
      textToInteger(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' ist kein gültiger Integerwert");
    }
  }
}

}  // namespace
}  // namespace platform
