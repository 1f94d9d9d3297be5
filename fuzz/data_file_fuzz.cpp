// The data-file reader on arbitrary bytes: it either gives a series whose
// every value is a finite double, or fails with a UserError.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/data_file.h"
#include "platform/user_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const platform::DataSeries series = platform::readDataText(text);
    if (series.values.size() != static_cast<std::size_t>(series.valueCount) + 1) std::abort();
    for (std::int32_t i = 1; i <= series.valueCount; ++i) {
      const long double v = series.values[static_cast<std::size_t>(i)];
      if (!std::isfinite(v) || static_cast<long double>(static_cast<double>(v)) != v) std::abort();
    }
  } catch (const platform::UserError&) {
  }
  return 0;
}
