#include "shell/independence_tests_csv.h"

#include <charconv>
#include <cmath>

namespace shell {

namespace {

template <typename Number, typename... Format>
void writeNumber(std::ostream& out, Number value, Format... format) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  out.write(buffer, result.ptr - buffer);
}

// A p that is not a number stays empty, like a missing one: a spreadsheet
// reads neither "nan" nor "inf" as a number.
void writeP(std::ostream& out, const std::optional<double>& p) {
  if (p && std::isfinite(*p)) writeNumber(out, *p, std::chars_format::general, 17);
}

}  // namespace

void writeIndependenceTestsCsv(std::ostream& out, std::string_view lengthColumn,
                               const std::vector<IndependenceTestRow>& rows) {
  out << lengthColumn << ",k,statistic,p,inside,pTwoSided,pPermutation\n";
  for (const IndependenceTestRow& row : rows) {
    writeNumber(out, row.length);
    out << ',';
    writeNumber(out, row.k);
    out << ',';
    writeNumber(out, row.statistic, std::chars_format::scientific, 20);
    out << ',';
    writeP(out, row.p);
    out << ',' << (row.inside ? "true" : "false") << ',';
    writeP(out, row.pTwoSided);
    out << ',';
    writeP(out, row.pPermutation);
    out << '\n';
  }
}

}  // namespace shell
