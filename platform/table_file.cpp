#include "platform/table_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/data_source.h"
#include "platform/text_to_number.h"
#include "platform/user_error.h"

namespace platform {

namespace {

constexpr char kEndOfData = 26;  // Ctrl-Z
constexpr std::size_t kMaximumNumberLength = 64;
constexpr std::size_t kMaximumSampleCell = 256;
constexpr std::size_t kSampleRows = 50;
constexpr std::int64_t kIntervalLineBytes = 25;  // 23 characters, CR and LF
constexpr const char* kMissingValue = "Fehlender Wert";

char delimiterChar(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::tab:
      return '\t';
    case Delimiter::semicolon:
      return ';';
    case Delimiter::comma:
      return ',';
    case Delimiter::whiteSpace:
      return ' ';
  }
  return ' ';
}

// What a character is to the scanner.
enum class Kind : unsigned char { other, delimiter, blank, quote, lineFeed, endOfData };

// Splits text into rows of cells, across the pieces of a file, and hands
// each cell of the columns the sink wants and each row's end to the sink:
//   bool wants(std::int32_t column)
//   void cell(std::int32_t column, std::string_view text, bool overlong, std::int64_t line)
//   void row(std::int32_t cells, std::int64_t line)
// A line of blanks only is no row. The scanner also follows the lines, to
// recognise an interval file whose last line is cut.
template <class Sink>
class CellScanner {
 public:
  CellScanner(Delimiter delimiter, std::size_t cellLimit, Sink& sink)
      : whiteSpace_(delimiter == Delimiter::whiteSpace), cellLimit_(cellLimit), sink_(sink) {
    for (int c = 0; c < 256; ++c) {
      Kind kind = Kind::other;
      if (c == '\n')
        kind = Kind::lineFeed;
      else if (c == kEndOfData)
        kind = Kind::endOfData;
      else if (c == '"')
        kind = Kind::quote;
      else if (whiteSpace_ ? (c <= 32) : c == delimiterChar(delimiter))
        kind = Kind::delimiter;
      else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f')
        kind = Kind::blank;
      kinds_[c] = kind;
      // Inside an unquoted cell only these end it; inside quotes only a
      // quote, and a line feed is counted.
      endsUnquoted_[c] =
          kind == Kind::delimiter || kind == Kind::lineFeed || kind == Kind::endOfData;
      endsQuoted_[c] = kind == Kind::quote || kind == Kind::lineFeed;
    }
    cell_.reserve(cellLimit_);
    collect_ = sink_.wants(0);
  }

  // Feeds the next piece; returns false once a Ctrl-Z has ended the data.
  bool feed(std::string_view bytes) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    bool going = true;
    while (p != end) {
      // The bodies of cells in runs: most bytes of a table.
      if (state_ == State::unquoted || state_ == State::quoted) {
        const bool* ends = state_ == State::unquoted ? endsUnquoted_ : endsQuoted_;
        const char* run = p;
        while (p != end && !ends[static_cast<unsigned char>(*p)]) ++p;
        if (collect_) append(run, p);
        if (p == end) break;
      }
      here_ = offset_ + static_cast<std::uint64_t>(p - begin);
      previous_ = p != begin ? p[-1] : last_;
      if (!step(*p)) {
        going = false;
        ended_ = true;
        ++p;
        break;
      }
      ++p;
    }
    if (p != begin) last_ = p[-1];
    offset_ += static_cast<std::uint64_t>(p - begin);
    return going;
  }

  // The end of the data: the row under way is complete.
  void finish() { endOfRow(); }

  bool ended() const { return ended_; }
  // Whether the data is an interval file whose last line lacks its line
  // break (and then how many bytes that line has).
  std::optional<CutLine> cutLine() const {
    const auto lineBytes = static_cast<std::int64_t>(offset_ - lineStart_);
    if (ended_ || !intervalLayout_ || completeLines_ == 0 || lineBytes == 0) return std::nullopt;
    return CutLine{line_, lineBytes};
  }

 private:
  enum class State { cellStart, unquoted, quoted, quoteInQuoted, afterQuote };

  // One byte that may change the state (a cell's ordinary bytes are taken
  // in runs by feed).
  bool step(char c) {
    const Kind kind = kinds_[static_cast<unsigned char>(c)];
    if (state_ == State::quoteInQuoted) {
      if (kind == Kind::quote) {
        appendOne(c);  // a doubled quote
        state_ = State::quoted;
        return true;
      }
      state_ = State::afterQuote;  // the quote closed the cell's quoted part
    }
    switch (state_) {
      case State::cellStart:
        switch (kind) {
          case Kind::lineFeed:
            endOfRow();
            newLine();
            return true;
          case Kind::endOfData:
            endOfRow();
            return false;
          case Kind::delimiter:
            // Runs of blanks are one delimiter, and leading ones none.
            if (whiteSpace_) return true;
            rowHasContent_ = true;
            startCell();
            endCell();
            return true;
          case Kind::blank:
            return true;
          case Kind::quote:
            rowHasContent_ = true;
            startCell();
            state_ = State::quoted;
            return true;
          case Kind::other:
            rowHasContent_ = true;
            startCell();
            state_ = State::unquoted;
            appendOne(c);
            return true;
        }
        return true;
      case State::unquoted:
      case State::afterQuote:
        switch (kind) {
          case Kind::lineFeed:
            endOfRow();
            newLine();
            return true;
          case Kind::endOfData:
            endOfRow();
            return false;
          case Kind::delimiter:
            endCell();
            return true;
          case Kind::blank:
            return true;  // after a quoted part: no part of the cell
          case Kind::quote:
          case Kind::other:
            // Text after a quoted part belongs to the cell.
            state_ = State::unquoted;
            appendOne(c);
            return true;
        }
        return true;
      case State::quoted:
        if (kind == Kind::quote) {
          state_ = State::quoteInQuoted;
          return true;
        }
        if (kind == Kind::lineFeed) newLine();  // inside quotes the cell goes on
        appendOne(c);
        return true;
      case State::quoteInQuoted:
        return true;
    }
    return true;
  }

  void startCell() {
    cellLine_ = line_;
    if (column_ == 0) rowLine_ = line_;
  }

  void append(const char* from, const char* to) {
    const std::size_t room = cellLimit_ - cell_.size();
    const auto length = static_cast<std::size_t>(to - from);
    cell_.append(from, std::min(room, length));
    overlong_ = overlong_ || length > room;
  }
  void appendOne(char c) {
    if (collect_) append(&c, &c + 1);
  }

  void endCell() {
    if (collect_) {
      std::string_view text = cell_;
      if (state_ == State::unquoted) {
        // Blanks after an unquoted cell are no part of it.
        while (!text.empty() && kinds_[static_cast<unsigned char>(text.back())] == Kind::blank)
          text.remove_suffix(1);
      }
      sink_.cell(column_, text, overlong_, cellLine_);
      cell_.clear();
      overlong_ = false;
    }
    ++column_;
    collect_ = sink_.wants(column_);
    state_ = State::cellStart;
  }

  // The row ends (a line feed, a Ctrl-Z or the end of the data): its last
  // cell, and the row unless it held nothing.
  void endOfRow() {
    if (state_ == State::quoted || state_ == State::quoteInQuoted)
      state_ = State::afterQuote;  // an unclosed quote ends here
    // A cell under way ends; after a delimiter an empty last cell does
    // (blanks leave none).
    if (state_ != State::cellStart || (rowHasContent_ && !whiteSpace_)) endCell();
    if (column_ > 0) sink_.row(column_, rowLine_);
    column_ = 0;
    collect_ = sink_.wants(0);
    rowHasContent_ = false;
    state_ = State::cellStart;
  }

  // A line feed at here_: an interval file's line is 23 characters, CR
  // and LF.
  void newLine() {
    const auto lineBytes = static_cast<std::int64_t>(here_ - lineStart_);
    intervalLayout_ = intervalLayout_ && lineBytes == kIntervalLineBytes - 1 && previous_ == '\r';
    ++completeLines_;
    ++line_;
    lineStart_ = here_ + 1;
  }

  const bool whiteSpace_;
  const std::size_t cellLimit_;
  Sink& sink_;
  Kind kinds_[256]{};
  bool endsUnquoted_[256]{};
  bool endsQuoted_[256]{};
  State state_ = State::cellStart;
  bool rowHasContent_ = false;
  bool collect_ = false;
  bool overlong_ = false;
  bool ended_ = false;
  std::string cell_;
  std::int32_t column_ = 0;
  std::int64_t line_ = 1;
  std::int64_t cellLine_ = 1;
  std::int64_t rowLine_ = 1;
  // Where the bytes are: offset_ of the piece's start, here_ of the byte
  // that step() takes, lineStart_ of the line under way; the byte before
  // here_, and the last byte of the pieces so far.
  std::uint64_t offset_ = 0;
  std::uint64_t here_ = 0;
  std::uint64_t lineStart_ = 0;
  char previous_ = 0;
  char last_ = 0;
  std::int64_t completeLines_ = 0;
  bool intervalLayout_ = true;
};

// The first rows, every cell.
struct SampleSink {
  std::size_t maxRows;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> cells;
  bool wants(std::int32_t) const { return rows.size() < maxRows; }
  void cell(std::int32_t, std::string_view text, bool, std::int64_t) { cells.emplace_back(text); }
  void row(std::int32_t, std::int64_t) {
    if (rows.size() < maxRows) rows.push_back(std::move(cells));
    cells.clear();
  }
};

std::string_view withoutMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// The rows of a sample: up to the last line feed unless it is the whole
// file, up to a Ctrl-Z.
std::vector<std::vector<std::string>> sampleRows(std::string_view head, bool complete,
                                                 Delimiter delimiter, std::size_t maxRows) {
  head = withoutMark(head);
  if (head.size() > kTableSampleBytes) {
    head = head.substr(0, kTableSampleBytes);
    complete = false;
  }
  if (!complete) {
    const std::size_t last = head.rfind('\n');
    if (last != std::string_view::npos) head = head.substr(0, last + 1);
  }
  SampleSink sink{maxRows, {}, {}};
  CellScanner<SampleSink> scanner(delimiter, kMaximumSampleCell, sink);
  if (scanner.feed(head)) scanner.finish();
  return std::move(sink.rows);
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The cell with a decimal comma as its point, in the plain reader's form
// with ".", or an empty text when it is no such number.
std::string withPoint(std::string_view cell) {
  if (cell.find('.') != std::string_view::npos) return {};
  std::string text(cell);
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos) {
    if (text.find(',', comma + 1) != std::string::npos) return {};
    text[comma] = '.';
  }
  return text;
}

bool isNumberCell(std::string_view cell, bool decimalComma) {
  return decimalComma ? hasNumberForm(withPoint(cell)) : hasNumberForm(cell);
}

// A cell that is neither a number (with a point or a decimal comma) nor
// missing: a name. A number with the other decimal separator is no name:
// it is refused where it stands, with a hint.
bool isText(std::string_view cell, bool decimalComma) {
  return !isNumberCell(cell, decimalComma) && !isNumberCell(cell, !decimalComma) &&
         !isMissingMarker(cell);
}

bool hasText(const std::vector<std::string>& row, bool decimalComma) {
  return std::any_of(row.begin(), row.end(),
                     [&](const std::string& cell) { return isText(cell, decimalComma); });
}

std::string joined(const std::vector<std::string>& cells) {
  std::string text;
  for (const std::string& cell : cells) text += (text.empty() ? "" : ", ") + cell;
  return text;
}

bool isDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A candidate delimiter splits every row into the same number of cells, two
// or more; with `shortHeader`, the first row may have one cell fewer (R's
// write.table leaves the row names' header out).
bool splitsEvenly(const std::vector<std::vector<std::string>>& rows, bool shortHeader) {
  if (rows.empty()) return false;
  const std::size_t cells = rows.size() > 1 ? rows[1].size() : rows[0].size();
  if (cells < 2) return false;
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i].size() != cells) return false;
  return rows[0].size() == cells || (shortHeader && rows[0].size() + 1 == cells);
}

std::size_t widest(const std::vector<std::vector<std::string>>& rows) {
  std::size_t most = 0;
  for (const auto& row : rows) most = std::max(most, row.size());
  return most;
}

// A cell of the column to its value, or why it is none.
class CellReader {
 public:
  explicit CellReader(const TableOptions& options, Delimiter delimiter)
      : decimalComma_(options.decimalComma), delimiter_(delimiter) {}

  // The value, or nothing for a missing cell; throws DataFileError for a
  // cell that is no number.
  std::optional<double> value(std::string_view cell, bool overlong, std::int64_t line,
                              std::int32_t column) const {
    // Every missing value's mark begins with other than a digit.
    if (!overlong && (cell.empty() || !isDigit(cell.front())) && isMissingMarker(cell))
      return std::nullopt;
    // With a decimal comma, the number in the plain reader's form.
    char converted[kMaximumNumberLength];
    std::string_view number = cell;
    if (decimalComma_ && !overlong) {
      if (cell.find('.') != std::string_view::npos) refused(cell, line, column);
      std::copy(cell.begin(), cell.end(), converted);
      const std::size_t comma = cell.find(',');
      if (comma != std::string_view::npos) converted[comma] = '.';
      number = std::string_view(converted, cell.size());
    }
    if (overlong || !hasNumberForm(number)) refused(cell, line, column);
    long double extended = 0;
    if (decimalToReal(number, extended)) {
      const double held = static_cast<double>(extended);
      if (!std::isinf(held)) return held;
    }
    throw DataFileError(messages::overflow, ErrorDetail{line, std::string(cell), column});
  }

 private:
  [[noreturn]] void refused(std::string_view cell, std::int64_t line, std::int32_t column) const {
    throw DataFileError(
        messages::invalidNumericInput,
        ErrorDetail{line, std::string(cell.substr(0, kMaximumNumberLength)), column, hint(cell)});
  }

  InputHint hint(std::string_view cell) const {
    if (decimalComma_) {
      if (cell.find('.') != std::string_view::npos && hasNumberForm(cell))
        return InputHint::decimalPoint;
    } else if (hasNumberForm(withPoint(cell)) && cell.find(',') != std::string_view::npos) {
      return InputHint::decimalComma;
    }
    // Numbers joined by a delimiter the table is not split at.
    for (const char other : {'\t', ';', ',', ' '}) {
      if (other == delimiterChar(delimiter_) || (other == ',' && decimalComma_)) continue;
      if (cell.find(other) == std::string_view::npos) continue;
      bool numbers = true;
      std::string_view rest = cell;
      while (numbers) {
        const std::size_t end = rest.find(other);
        const std::string_view piece = rest.substr(0, end);
        numbers = piece.empty() || isNumberCell(piece, decimalComma_);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
      }
      if (numbers) return InputHint::delimiter;
    }
    return InputHint::none;
  }

  bool decimalComma_;
  Delimiter delimiter_;
};

// The column's values, or only their count.
class ColumnSink {
 public:
  ColumnSink(const TableOptions& options, const TableLayout& layout, bool keepValues,
             std::uint64_t limit)
      : reader_(options, layout.delimiter),
        skipMissing_(options.skipMissing),
        column_(layout.columnNumber - 1),
        skipHeader_(layout.header),
        keepValues_(keepValues),
        limit_(limit) {}

  bool wants(std::int32_t column) const { return column == column_; }

  void cell(std::int32_t, std::string_view text, bool overlong, std::int64_t line) {
    if (skipHeader_) return;
    rowHasCell_ = true;
    const std::optional<double> value = reader_.value(text, overlong, line, column_ + 1);
    if (!value) {
      missing(line, text);
      return;
    }
    if (count_ >= limit_) throwTooManyValues(limit_);
    ++count_;
    if (keepValues_) values_.push_back(*value);
  }

  void row(std::int32_t, std::int64_t line) {
    if (skipHeader_) {
      skipHeader_ = false;
    } else if (!rowHasCell_) {
      missing(line, {});  // the row ends before the column
    }
    rowHasCell_ = false;
    countBeforeRow_ = count_;
  }

  // The last row is cut: its value, if it has one, is left out.
  void dropLastRow() {
    count_ = countBeforeRow_;
    if (keepValues_) values_.resize(countBeforeRow_);
  }

  std::uint64_t count() const { return count_; }
  std::vector<double>& values() { return values_; }
  std::int64_t skipped() const { return skipped_; }
  std::int64_t firstMissingLine() const { return firstMissingLine_; }

 private:
  void missing(std::int64_t line, std::string_view text) {
    if (!skipMissing_)
      throw DataFileError(kMissingValue,
                          ErrorDetail{line, std::string(text), column_ + 1, InputHint::missing});
    if (skipped_ == 0) firstMissingLine_ = line;
    ++skipped_;
  }

  CellReader reader_;
  bool skipMissing_;
  std::int32_t column_;  // 0-based
  bool skipHeader_;
  bool keepValues_;
  std::uint64_t limit_;
  bool rowHasCell_ = false;
  std::uint64_t count_ = 0;
  std::uint64_t countBeforeRow_ = 0;
  std::vector<double> values_;
  std::int64_t skipped_ = 0;
  std::int64_t firstMissingLine_ = 0;
};

// Holds the first rows until the layout is known, then parses the rest as
// it comes.
class TableReader {
 public:
  TableReader(const TableOptions& options, bool keepValues, std::uint64_t limit)
      : options_(options), keepValues_(keepValues), limit_(limit) {}

  bool feed(std::string_view piece) {
    std::string_view held;
    piece = mark_.strip(piece, held);
    return feedBytes(held) && feedBytes(piece);
  }

  void finish() {
    if (!scanner_) {
      head_ += mark_.rest();
      start(true);
      if (!scanner_->feed(head_)) return;
    }
    if (scanner_->ended()) return;
    if (const std::optional<CutLine> cut = scanner_->cutLine()) {
      // The last line of an interval file lacks its line break: whatever
      // it holds may be part of a value, and is left out.
      sink_->dropLastRow();
      cutLine_ = cut;
      return;
    }
    scanner_->finish();
  }

  const TableLayout& layout() const { return layout_; }
  ColumnSink& sink() { return *sink_; }
  const std::optional<CutLine>& cutLine() const { return cutLine_; }

 private:
  bool feedBytes(std::string_view bytes) {
    if (scanner_) return scanner_->feed(bytes);
    // The head takes what it still needs: it ends with its (kSampleRows +
    // 1)th line that holds anything, or after kTableSampleBytes, wherever
    // the pieces end, so that the layout is the same however the file
    // comes. Then the layout is found and the rest is parsed.
    std::string_view taken = bytes.substr(0, kTableSampleBytes - head_.size());
    for (std::size_t at = 0; at < taken.size(); ++at) {
      const char c = taken[at];
      if (c == '\n') {
        headRows_ += headLineHolds_ ? 1 : 0;
        headLineHolds_ = false;
        if (headRows_ > kSampleRows) {
          taken = taken.substr(0, at + 1);
          break;
        }
      } else if (static_cast<unsigned char>(c) > ' ') {
        headLineHolds_ = true;
      }
    }
    head_ += taken;
    if (head_.size() < kTableSampleBytes && headRows_ <= kSampleRows) return true;
    start(false);
    const std::string head = std::move(head_);
    head_.clear();
    return scanner_->feed(head) && scanner_->feed(bytes.substr(taken.size()));
  }

  void start(bool complete) {
    layout_ = tableLayout(head_, complete, options_);
    sink_.emplace(options_, layout_, keepValues_, limit_);
    scanner_.emplace(layout_.delimiter, kMaximumNumberLength, *sink_);
  }

  TableOptions options_;
  bool keepValues_;
  std::uint64_t limit_;
  ByteOrderMark mark_;
  std::string head_;
  std::size_t headRows_ = 0;    // lines of head_ that hold anything
  bool headLineHolds_ = false;  // the line under way holds anything
  TableLayout layout_;
  std::optional<ColumnSink> sink_;
  std::optional<CellScanner<ColumnSink>> scanner_;
  std::optional<CutLine> cutLine_;
};

// The delimiter: the one given, else the first that splits the rows
// evenly, else the first that splits any row, else blanks (one column).
// `rows`: the first rows split by it.
Delimiter findDelimiter(std::string_view head, bool complete, const TableOptions& options,
                        std::vector<std::vector<std::string>>& rows) {
  if (options.delimiter) {
    rows = sampleRows(head, complete, *options.delimiter, kSampleRows);
    return *options.delimiter;
  }
  std::vector<Delimiter> candidates = {Delimiter::tab, Delimiter::semicolon};
  if (!options.decimalComma) candidates.push_back(Delimiter::comma);
  candidates.push_back(Delimiter::whiteSpace);
  std::vector<std::vector<std::vector<std::string>>> splits;
  splits.reserve(candidates.size());
  for (const Delimiter candidate : candidates)
    splits.push_back(sampleRows(head, complete, candidate, kSampleRows));
  // Rows of equal length first, then a header one cell short.
  for (const bool shortHeader : {false, true}) {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (splitsEvenly(splits[i], shortHeader)) {
        rows = std::move(splits[i]);
        return candidates[i];
      }
    }
  }
  Delimiter uneven = Delimiter::whiteSpace;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (widest(splits[i]) >= 2) {
      uneven = candidates[i];
      break;
    }
  }
  rows = sampleRows(head, complete, uneven, kSampleRows);
  return uneven;
}

// The index in the first row of the column named by the options: the name
// as it stands, else in any case. Throws when the first row is no header
// or has no such name.
std::int32_t namedColumnIndex(const std::vector<std::string>& first, const TableOptions& options,
                              bool comma) {
  const auto named = [&](bool exact) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < first.size(); ++i)
      if (exact ? first[i] == options.columnName : equalIgnoringCase(first[i], options.columnName))
        return i;
    return std::nullopt;
  };
  std::optional<std::size_t> found = named(true);
  if (!found) found = named(false);
  if (!found || options.header == false) {
    if (!hasText(first, comma))
      throw UserError("Die Spalte \"" + options.columnName +
                      "\" gibt es nicht: die Datei hat keine Kopfzeile");
    throw UserError("Die Spalte \"" + options.columnName +
                    "\" gibt es nicht; die Kopfzeile hat: " + joined(first));
  }
  return static_cast<std::int32_t>(*found);
}

// Whether the first row is a header, for a column given by its number
// (`index` in the first row): as the options say, else when the column's
// cell is text, or when that cell is missing or absent and the row holds
// names.
bool hasHeader(const std::vector<std::string>& first, std::int32_t index,
               const TableOptions& options, bool comma) {
  if (options.header) return *options.header;
  const bool inFirst = index >= 0 && static_cast<std::size_t>(index) < first.size();
  if (inFirst && isText(first[static_cast<std::size_t>(index)], comma)) return true;
  return (!inFirst || isMissingMarker(first[static_cast<std::size_t>(index)])) &&
         hasText(first, comma);
}

void checkColumnExists(const TableLayout& layout) {
  if (layout.columnNumber <= layout.columns) return;
  throw UserError("Die Spalte " + std::to_string(layout.columnNumber) +
                  " gibt es nicht: die ersten Zeilen haben höchstens " +
                  std::to_string(layout.columns) + (layout.columns == 1 ? " Spalte" : " Spalten") +
                  " (Trennzeichen " + delimiterName(layout.delimiter) + ")");
}

// "1,5" and "2,25" on every line without a header: a decimal comma as
// much as two columns of whole numbers. Only the user can tell; for a
// comma the reader found itself.
void checkCommaIsADelimiter(const std::vector<std::vector<std::string>>& rows,
                            const TableLayout& layout) {
  if (layout.delimiter != Delimiter::comma || layout.header || layout.columns != 2) return;
  const bool wholeNumbers = std::all_of(rows.begin(), rows.end(), [](const auto& row) {
    if (row.size() != 2) return false;
    std::string_view integer = row[0];
    if (!integer.empty() && (integer[0] == '-' || integer[0] == '+')) integer.remove_prefix(1);
    return isDigits(integer) && isDigits(row[1]);
  });
  if (wholeNumbers)
    throw UserError("Ist das Komma in \"" + rows[0][0] + "," + rows[0][1] +
                    "\" ein Dezimalkomma oder ein Trennzeichen? --decimal-comma oder "
                    "--delimiter , sagt es");
}

TableSeries seriesOf(TableReader& reader) {
  TableSeries table;
  table.layout = reader.layout();
  table.skippedMissing = reader.sink().skipped();
  table.firstMissingLine = reader.sink().firstMissingLine();
  table.series.cutLine = reader.cutLine();
  std::vector<double>& values = reader.sink().values();
  // Widen into the series only now: the doubles and the series are the
  // only copies that exist together.
  table.series.valueCount = static_cast<std::int32_t>(values.size());
  table.series.values.reserve(values.size() + 1);
  table.series.values.push_back(0.0L);
  for (const double v : values) table.series.values.push_back(static_cast<long double>(v));
  std::vector<double>().swap(values);
  return table;
}

}  // namespace

const char* delimiterName(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::tab:
      return "tab";
    case Delimiter::semicolon:
      return ";";
    case Delimiter::comma:
      return ",";
    case Delimiter::whiteSpace:
      return "space";
  }
  return "";
}

std::optional<Delimiter> delimiterNamed(std::string_view name) {
  if (name == "tab" || name == "\t") return Delimiter::tab;
  if (name == ";" || name == "semicolon") return Delimiter::semicolon;
  if (name == "," || name == "comma") return Delimiter::comma;
  if (name == "space" || name == " ") return Delimiter::whiteSpace;
  return std::nullopt;
}

std::vector<std::vector<std::string>> tableRows(std::string_view head, Delimiter delimiter,
                                                std::size_t maxRows) {
  return sampleRows(head, true, delimiter, maxRows);
}

TableLayout tableLayout(std::string_view head, bool complete, const TableOptions& options) {
  TableLayout layout;
  const bool comma = options.decimalComma;
  std::vector<std::vector<std::string>> rows;
  layout.delimiter = findDelimiter(head, complete, options, rows);
  layout.columns = static_cast<std::int32_t>(widest(rows));
  if (rows.empty()) {
    // No row at all: nothing to find; every column is empty.
    layout.columnNumber = std::max(1, options.columnNumber);
    layout.header = options.header.value_or(false);
    return layout;
  }
  const std::vector<std::string>& first = rows[0];
  layout.rowNames = rows.size() > 1 && first.size() + 1 == rows[1].size() && hasText(first, comma);
  const std::int32_t shift = layout.rowNames ? 1 : 0;

  if (!options.columnName.empty()) {
    layout.columnNumber = namedColumnIndex(first, options, comma) + 1 + shift;
    layout.header = true;
  } else {
    layout.columnNumber = options.columnNumber;
    layout.header = hasHeader(first, layout.columnNumber - 1 - shift, options, comma);
  }
  const std::int32_t index = layout.columnNumber - 1 - shift;
  if (layout.header && index >= 0 && static_cast<std::size_t>(index) < first.size())
    layout.columnName = first[static_cast<std::size_t>(index)];

  checkColumnExists(layout);
  if (!options.delimiter && !comma) checkCommaIsADelimiter(rows, layout);
  return layout;
}

TableSeries readTableText(std::string_view text, const TableOptions& options,
                          std::size_t pieceSize) {
  TableReader reader(options, true, static_cast<std::uint64_t>(INT32_MAX));
  pieceSize = std::max<std::size_t>(pieceSize, 1);
  while (!text.empty() && reader.feed(text.substr(0, pieceSize)))
    text.remove_prefix(std::min(pieceSize, text.size()));
  reader.finish();
  return seriesOf(reader);
}

TableSeries readTableFile(const std::string& path, const TableOptions& options,
                          RunObserver& observer) {
  TableReader reader(options, true, valueLimit());
  readInPieces(path, observer, [&reader](std::string_view piece) { return reader.feed(piece); });
  reader.finish();
  return seriesOf(reader);
}

TableCount countTableFile(const std::string& path, const TableOptions& options,
                          RunObserver& observer) {
  TableReader reader(options, false, UINT64_MAX);
  readInPieces(path, observer, [&reader](std::string_view piece) { return reader.feed(piece); });
  reader.finish();
  return {static_cast<std::int64_t>(reader.sink().count()), reader.sink().skipped(),
          reader.layout()};
}

bool looksLikeTable(std::string_view head, bool complete) {
  head = withoutMark(head);
  if (!complete) {
    const std::size_t last = head.rfind('\n');
    if (last != std::string_view::npos) head = head.substr(0, last + 1);
  }
  try {
    return readDataText(head).valuesPerLine >= 2;
  } catch (const DataFileError& error) {
    return error.what() == std::string(messages::invalidNumericInput);
  }
}

}  // namespace platform
