#include "platform/data_file.h"

#include <climits>
#include <cmath>
#include <vector>

#include "platform/text_to_number.h"
#include "platform/user_error.h"

namespace platform {

namespace {

constexpr std::size_t kMaximumTokenLength = 64;
constexpr char kEndOfData = 26;  // Ctrl-Z

bool isSeparator(unsigned char c) {
  return c <= 32;
}
bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The token with a decimal comma in place of the point has a number's form.
bool hasDecimalCommaForm(std::string_view token) {
  const std::size_t comma = token.find(',');
  if (comma == std::string_view::npos ||
      token.find_first_of(",.", comma + 1) != std::string_view::npos ||
      token.find('.') != std::string_view::npos)
    return false;
  std::string withPoint(token);
  withPoint[comma] = '.';
  return hasNumberForm(withPoint);
}

// Every piece of the token split at `delimiter` is a number (with a point
// or a decimal comma) or a missing value, and at least one is a number.
bool joinsNumbers(std::string_view token, char delimiter) {
  bool number = false;
  for (;;) {
    const std::size_t end = token.find(delimiter);
    const std::string_view piece = token.substr(0, end);
    const bool isNumber = hasNumberForm(piece) || (delimiter != ',' && hasDecimalCommaForm(piece));
    if (!isNumber && !isMissingMarker(piece)) return false;
    number = number || isNumber;
    if (end == std::string_view::npos) return number;
    token.remove_prefix(end + 1);
  }
}

// Splits text into tokens across chunk boundaries and collects the values,
// at most `limit` of them; and follows the lines, to recognise an interval
// file whose last line is cut and a table read row by row.
class SeriesBuilder {
 public:
  // Without `keepValues` the values are counted, not kept.
  explicit SeriesBuilder(std::uint64_t limit, bool keepValues = true)
      : limit_(limit), keepValues_(keepValues) {}

  // Feeds the next piece of the file; returns false once a Ctrl-Z has
  // ended the data.
  bool feed(std::string_view piece) {
    std::string_view held;
    piece = mark_.strip(piece, held);
    return feedBytes(held) && feedBytes(piece);
  }

  DataSeries finish() {
    DataSeries series;
    if (!ended_) feedBytes(mark_.rest());
    if (intervalLayout_ && completeLines_ > 0 && lineBytes_ > 0) {
      // The last line of an interval file lacks its line break: whatever
      // it holds may be part of a value, and is left out.
      token_.clear();
      count_ = valuesBeforeLine_;
      if (keepValues_) values_.resize(valuesBeforeLine_);
      lineValues_ = 0;
      series.cutLine = CutLine{line_, lineBytes_};
    }
    finishToken();
    countLine();
    if (linesWithValues_ >= 2 && valuesPerLine_ >= 2) series.valuesPerLine = valuesPerLine_;
    // Widen into the series only now: the doubles (8 bytes each) and the
    // series (16 bytes each) are the only copies that exist together.
    series.valueCount = static_cast<std::int32_t>(count_);
    series.values.reserve(values_.size() + 1);
    series.values.push_back(0.0L);
    for (const double v : values_) series.values.push_back(static_cast<long double>(v));
    std::vector<double>().swap(values_);
    return series;
  }

  std::uint64_t count() const { return count_; }

 private:
  bool feedBytes(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == kEndOfData) {
        ended_ = true;
        return false;
      }
      if (isSeparator(static_cast<unsigned char>(c))) {
        finishToken();
        if (c == '\n') endLine();
      } else {
        if (token_.size() == kMaximumTokenLength) finishToken();
        if (token_.empty()) tokenLine_ = line_;
        token_ += c;
      }
      if (c != '\n') ++lineBytes_;
      previous_ = c;
    }
    return true;
  }

  void finishToken() {
    if (token_.empty()) return;
    if (count_ >= limit_) throwTooManyValues(limit_);
    try {
      const double value = static_cast<double>(dataTokenValue(token_));
      if (keepValues_) values_.push_back(value);
      ++count_;
    } catch (const UserError& error) {
      // A number beyond the double range needs no hint.
      const InputHint hint =
          hasNumberForm(token_) ? InputHint::none : refusedTokenHint(token_, count_ == 0);
      throw DataFileError(error.what(), ErrorDetail{tokenLine_, token_, 0, hint});
    }
    ++lineValues_;
    token_.clear();
  }

  // An interval file's line: 23 characters, CR and LF.
  void endLine() {
    intervalLayout_ = intervalLayout_ && lineBytes_ == kIntervalLineBytes - 1 && previous_ == '\r';
    ++completeLines_;
    ++line_;
    lineBytes_ = 0;
    valuesBeforeLine_ = count_;
    countLine();
  }

  // Whether the lines with values so far all hold the same number of them.
  void countLine() {
    if (lineValues_ == 0) return;
    ++linesWithValues_;
    if (linesWithValues_ == 1)
      valuesPerLine_ = lineValues_;
    else if (valuesPerLine_ != lineValues_)
      valuesPerLine_ = 0;
    lineValues_ = 0;
  }

  static constexpr std::int64_t kIntervalLineBytes = 25;

  std::uint64_t limit_;
  bool keepValues_;
  std::uint64_t count_ = 0;  // values so far
  ByteOrderMark mark_;
  bool ended_ = false;  // by a Ctrl-Z
  std::string token_;
  std::int64_t line_ = 1;       // the line of the next character
  std::int64_t tokenLine_ = 1;  // the line where token_ begins
  std::vector<double> values_;
  // The lines so far.
  std::int64_t lineBytes_ = 0;  // of the line under way, before its LF
  char previous_ = 0;
  std::int64_t completeLines_ = 0;
  bool intervalLayout_ = true;  // every complete line so far as in an interval file
  std::uint64_t valuesBeforeLine_ = 0;
  std::int32_t lineValues_ = 0;  // values of the line under way
  std::int64_t linesWithValues_ = 0;
  std::int32_t valuesPerLine_ = 0;  // of every line with values so far, or 0
};

}  // namespace

bool hasNumberForm(std::string_view token) {
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  int mantissaDigits = 0;
  while (i < token.size() && isDigit(token[i])) ++i, ++mantissaDigits;
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && isDigit(token[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < token.size() && (token[i] == 'E' || token[i] == 'e')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    int exponentDigits = 0;
    while (i < token.size() && isDigit(token[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == token.size();
}

bool isMissingMarker(std::string_view text) {
  return text.empty() || text == "-" || equalIgnoringCase(text, "NA") ||
         equalIgnoringCase(text, "N/A") || equalIgnoringCase(text, "#N/A") ||
         equalIgnoringCase(text, "#NV") || equalIgnoringCase(text, "NaN");
}

InputHint refusedTokenHint(std::string_view token, bool first) {
  if (token.find(';') != std::string_view::npos)
    return joinsNumbers(token, ';') ? InputHint::table
           : first                  ? InputHint::header
                                    : InputHint::none;
  if (hasDecimalCommaForm(token)) return InputHint::decimalComma;
  if (token.find(',') != std::string_view::npos && joinsNumbers(token, ','))
    return InputHint::table;
  if (isMissingMarker(token)) return InputHint::missing;
  // A header's first name: a word, or a quoted one (R's write.table).
  const bool word = token.find_first_of("\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") !=
                        std::string_view::npos ||
                    static_cast<unsigned char>(token.front()) >= 0x80;
  return first && word ? InputHint::header : InputHint::none;
}

long double dataTokenValue(std::string_view token) {
  long double extended = 0;
  if (!hasNumberForm(token) || !decimalToReal(token, extended))
    throw UserError(messages::invalidNumericInput);
  const double held = static_cast<double>(extended);
  if (std::isinf(held)) throw UserError(messages::overflow);
  return held;
}

DataSeries readDataText(std::string_view text) {
  SeriesBuilder builder(static_cast<std::uint64_t>(INT32_MAX));
  builder.feed(text);
  return builder.finish();
}

std::int64_t countDataFile(const std::string& path, RunObserver& observer) {
  SeriesBuilder builder(UINT64_MAX, false);
  readInPieces(path, observer, [&builder](std::string_view piece) { return builder.feed(piece); });
  builder.finish();
  return static_cast<std::int64_t>(builder.count());
}

DataSeries readDataFile(const std::string& path, RunObserver& observer) {
  SeriesBuilder builder(valueLimit());
  readInPieces(path, observer, [&builder](std::string_view piece) { return builder.feed(piece); });
  return builder.finish();
}

}  // namespace platform
