// The edit fields' conversions and the number texts on arbitrary input: a
// text converts or fails with its message; a value of any bit pattern gets
// its texts, and the interval-file line is always 23 characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/number_text.h"
#include "platform/text_to_number.h"
#include "platform/user_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* separator : {",", ".", "\u066B"}) {
    try {
      platform::textToReal(text, separator);
    } catch (const platform::UserError& e) {
      // what() ends at a NUL byte, which an edit field's text never holds.
      if (std::string(e.what()) != platform::messages::notAReal(text).c_str()) std::abort();
    }
  }
  try {
    platform::textToInteger(text);
  } catch (const platform::UserError& e) {
    if (std::string(e.what()) != platform::messages::notAnInteger(text).c_str()) std::abort();
  }
  if (size >= 10) {
    long double value = 0;
    std::memcpy(&value, data, 10);  // any 80-bit pattern, NaNs and denormals included
    platform::plainText(value, ",");
    platform::statisticText(value, ".");
    platform::tickLabel(value, ",");
    platform::rateLabel(value, ".");
    if (platform::intervalLine(value).size() != 23) std::abort();
  }
  return 0;
}
