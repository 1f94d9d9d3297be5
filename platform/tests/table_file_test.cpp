/*
 * Checks that one column of a delimited text is read to the same series as the plain reader gives
 * for those numbers one a line. Many tests call readTableText on a short text and look at the
 * values, the layout found or the error thrown; others ask only tableLayout or looksLikeTable. The
 * last ones go through readTableFile, with a real file and with standard input. numberTexts,
 * plainSeries and expectSameSeries build and compare the long series, while valuesOf serves the
 * short ones.
 */
#include "platform/table_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/data_file.h"
#include "platform/user_error.h"

namespace platform {
namespace {

// A series with values of every size and sign, as the numbers other
// programs write: 17 significant digits, so that the text holds every
// double exactly.
std::vector<std::string> numberTexts(int count) {
  std::mt19937_64 generator(7);
  std::vector<std::string> texts;
  char buffer[64];
  for (int i = 0; i < count; ++i) {
    // The upper 53 bits scaled by 2^-53 lie in [0, 1); less 0.3, about three in ten values are
    // negative. The power of ten runs from -12 to 11, as generator() % 24 gives 0 to 23.
    const double v = (std::ldexp(static_cast<double>(generator() >> 11), -53) - 0.3) *
                     std::pow(10.0, static_cast<int>(generator() % 24) - 12);
    // The format goes by i % 3. The second and third may round the number, and a value like 3e-9
    // becomes 0.000000 with %.6f; this does no harm, as the expected series is read from these
    // same texts and not from v.
    std::snprintf(buffer, sizeof buffer, i % 3 == 0 ? "%.17g" : i % 3 == 1 ? "%.14E" : "%.6f", v);
    texts.emplace_back(buffer);
  }
  return texts;
}

std::string withDecimalComma(std::string text) {
  for (char& c : text)
    if (c == '.') c = ',';
  return text;
}

// The plain reader's series of the numbers one a line: the reference.
DataSeries plainSeries(const std::vector<std::string>& numbers) {
  std::string text;
  for (const std::string& n : numbers) text += n + "\n";
  return readDataText(text);
}

// An ASSERT leaves only this function, so a caller's loop goes on to its next case. The counts are
// compared first because the loop reads got.values up to the expected count; values are numbered
// from 1.
void expectSameSeries(const DataSeries& got, const DataSeries& expected, const std::string& why) {
  ASSERT_EQ(got.valueCount, expected.valueCount) << why;
  for (std::int32_t i = 1; i <= expected.valueCount; ++i)
    // The 80 bits of the extended real, not the padding beside them.
    ASSERT_EQ(std::memcmp(&got.values[i], &expected.values[i], 10), 0) << why << ": value " << i;
}

// Every way other programs write one series as a column gives, bit for bit,
// the series of the same numbers written one a line.
TEST(TableText, AColumnGivesTheSeriesOfItsNumbersOneALine) {
  const std::vector<std::string> numbers = numberTexts(600);
  const DataSeries reference = plainSeries(numbers);
  struct Case {
    const char* why;
    std::string text;
    TableOptions options;
    bool header = true;
  };
  std::vector<Case> cases;
  // Puts one row for each number under the header; row gets the index from 0 and the number's text
  // and must supply its own line break.
  const auto table = [&](const std::string& header, auto row) {
    std::string text = header;
    for (std::size_t i = 0; i < numbers.size(); ++i) text += row(i, numbers[i]);
    return text;
  };
  const auto byName = [](const char* name) {
    TableOptions o;
    o.columnName = name;
    return o;
  };
  const auto byNumber = [](int n) {
    TableOptions o;
    o.columnNumber = n;
    return o;
  };
  cases.push_back({"R write.csv, by name",
                   table("\"\",\"x\"\n",
                         [](std::size_t i, const std::string& n) {
                           return "\"" + std::to_string(i + 1) + "\"," + n + "\n";
                         }),
                   byName("x")});
  cases.push_back({"R write.csv, by number", cases.back().text, byNumber(2)});
  // Rows have two cells and the header one, so the name x belongs to the second cell of a row;
  // asking for X shows that upper and lower case do not matter.
  cases.push_back({"R write.table: the header one cell short",
                   table("\"x\"\n",
                         [](std::size_t i, const std::string& n) {
                           return "\"" + std::to_string(i + 1) + "\" " + n + "\n";
                         }),
                   byName("X")});
  cases.push_back({"pandas to_csv with its index, CRLF",
                   table(",value\r\n",
                         [](std::size_t i, const std::string& n) {
                           return std::to_string(i) + "," + n + "\r\n";
                         }),
                   byName("value")});
  TableOptions german = byNumber(3);
  german.decimalComma = true;
  cases.push_back({"a German spreadsheet: ';' and decimal commas",
                   table("Datum;Zeit;Wert\n",
                         [](std::size_t i, const std::string& n) {
                           return "2026-01-" + std::to_string(i % 28 + 1) + ";12:00;" +
                                  withDecimalComma(n) + "\n";
                         }),
                   german});
  cases.push_back({"tabs, a BOM, no line break at the end",
                   "\xEF\xBB\xBF" + table("a\tb\n",
                                          [&](std::size_t i, const std::string& n) {
                                            return "7\t" + n + (i + 1 < numbers.size() ? "\n" : "");
                                          }),
                   byName("b")});
  // Blanks at the start and end of a row make no cells: of the two cells in each row the number is
  // the second. There is no header, hence the false at the end.
  cases.push_back(
      {"numpy savetxt of two columns: blanks",
       table("", [](std::size_t, const std::string& n) { return "  1.0e+00   " + n + "  \n"; }),
       byNumber(2), false});
  cases.push_back(
      {"every cell quoted, blank lines between",
       table("\"t\";\"v\"\n\n",
             [](std::size_t, const std::string& n) { return "\"1\";\"" + n + "\"\n \n"; }),
       byName("v")});
  cases.push_back({"one column with a header",
                   table("x\n", [](std::size_t, const std::string& n) { return n + "\n"; }),
                   byNumber(1)});
  for (const Case& c : cases) {
    const TableSeries table = readTableText(c.text, c.options);
    expectSameSeries(table.series, reference, c.why);
    EXPECT_EQ(table.layout.header, c.header) << c.why;
    EXPECT_EQ(table.skippedMissing, 0) << c.why;
  }
}

// What the reader finds out: delimiter, column, header, row names.
TEST(TableText, FindsTheLayout) {
  struct Case {
    const char* why;
    std::string text;
    TableOptions options;
    Delimiter delimiter;
    int column;
    std::optional<std::string> name;
    bool header;
    bool rowNames;
    int columns;
  };
  TableOptions second;
  second.columnNumber = 2;
  TableOptions first;
  TableOptions named;
  named.columnName = "wert";  // ignoring case
  TableOptions comma;
  comma.decimalComma = true;
  comma.columnNumber = 2;
  // In the first text the tab leaves two cells, so column 2 is named c; a split at ';' would name
  // it otherwise. With R's row names the header has two cells and the rows three, so column 2
  // takes the first header cell, x, and column 1 has no name. The ragged rows have 2, 1 and 3
  // cells, and the longest gives the 3 columns.
  const Case cases[] = {
      {"tab before ';'", "a;b\tc\n1;2\t3\n", second, Delimiter::tab, 2, "c", true, false, 2},
      {"';' before ','", "1,5;2\n3,5;4\n", first, Delimiter::semicolon, 1, std::nullopt, false,
       false, 2},
      {"',' splits evenly", "1.5,2\n3,4\n", second, Delimiter::comma, 2, std::nullopt, false, false,
       2},
      {"blanks", "1 2 3\n4 5 6\n", second, Delimiter::whiteSpace, 2, std::nullopt, false, false, 3},
      {"a ',' in a quoted cell", "\"a,b\",c\n1,2\n", first, Delimiter::comma, 1, "a,b", true, false,
       2},
      {"one column", "1.5\n2.5\n", first, Delimiter::whiteSpace, 1, std::nullopt, false, false, 1},
      {"a name, ignoring case", "Zeit;Wert\n1;2\n", named, Delimiter::semicolon, 2, "Wert", true,
       false, 2},
      {"R's row names", "\"x\" \"y\"\n\"1\" 5 6\n", second, Delimiter::whiteSpace, 2, "x", true,
       true, 3},
      {"the row names' own column", "\"x\"\n\"1\" 5\n", first, Delimiter::whiteSpace, 1,
       std::nullopt, true, true, 2},
      {"with a decimal comma, ',' is no delimiter", "1,5 2,5\n3,5 4,5\n", comma,
       Delimiter::whiteSpace, 2, std::nullopt, false, false, 2},
      {"an empty header cell beside a name (pandas' index)", ",x\n0,1\n", first, Delimiter::comma,
       1, "", true, false, 2},
      {"a missing first value is no header", "NA,1\n2,3\n", first, Delimiter::comma, 1,
       std::nullopt, false, false, 2},
      {"ragged rows: the first delimiter that splits any", "1;2\n3\n4;5;6\n", first,
       Delimiter::semicolon, 1, std::nullopt, false, false, 3},
  };
  for (const Case& c : cases) {
    const TableLayout layout = tableLayout(c.text, true, c.options);
    EXPECT_EQ(layout.delimiter, c.delimiter) << c.why;
    EXPECT_EQ(layout.columnNumber, c.column) << c.why;
    EXPECT_EQ(layout.columnName, c.name) << c.why;
    EXPECT_EQ(layout.header, c.header) << c.why;
    EXPECT_EQ(layout.rowNames, c.rowNames) << c.why;
    EXPECT_EQ(layout.columns, c.columns) << c.why;
  }
}

// Element 0 holds no value and is passed over; it must exist, or begin() + 1 would go beyond the
// end.
std::vector<long double> valuesOf(const TableSeries& table) {
  return {table.series.values.begin() + 1, table.series.values.end()};
}

TEST(TableText, QuotedCellsAsRfc4180HasThem) {
  TableOptions second;
  second.columnNumber = 2;
  // A line break and a doubled quote inside quotes; blanks around cells.
  const TableSeries table =
      readTableText("\"a\nb\",\"say \"\"x\"\"\"\n1, \"2\" \n\"3;\" ,4\n", second);
  EXPECT_EQ(table.layout.columnName, "say \"x\"");
  EXPECT_EQ(valuesOf(table), (std::vector<long double>{2, 4}));
  // The line of a cell after a quoted line break is the file's line.
  try {
    readTableText("\"a\nb\",c\n1,2\n3,x\n", second);
    ADD_FAILURE();
  } catch (const DataFileError& e) {
    EXPECT_EQ(e.detail(), (ErrorDetail{4, "x", 2, InputHint::none}));
  }
}

// Handed over in pieces of any size, as a file's pieces come (a pipe may
// give a byte at a time), the text gives what it gives in one piece: a BOM,
// a quote, a CR LF or a cell cut between two pieces.
TEST(TableText, PiecesOfAnySizeGiveWhatOnePieceGives) {
  TableOptions first;
  TableOptions second;
  second.columnNumber = 2;
  // The byte order mark has three bytes, so pieces of 1 and 2 cut it. The third text ends in CR
  // without LF, which makes its last line a cut one, so the comparison of cutLine has a real value
  // to work on.
  const std::pair<std::string, TableOptions> cases[] = {
      {"\xEF\xBB\xBF\"a\nb\",\"say \"\"x\"\"\"\r\n1, \"2\" \r\n\"3;\" ,4\r\n5,6.5", second},
      {"\"x\"\n\"1\" 0.5 7\n\"2\" 0.25 8\n", second},
      {" 1.00000000000000E-0009\r\n-2.50000000000000E-0010\r\n 3.50000000000000E-0010\r", first},
      // The first rows that find the layout end with a row, not a piece,
      // and blank lines are no rows.
      {std::string(60, '\n') + "a,b\n1,2.5\n", second},
  };
  for (const auto& [text, options] : cases) {
    const TableSeries whole = readTableText(text, options);
    ASSERT_GT(whole.series.valueCount, 0) << text;
    for (const std::size_t piece : {1, 2, 3, 5}) {
      const TableSeries pieces = readTableText(text, options, piece);
      EXPECT_EQ(valuesOf(pieces), valuesOf(whole)) << text << piece;
      EXPECT_EQ(pieces.series.cutLine, whole.series.cutLine) << text << piece;
    }
  }
}

TEST(TableText, MissingCellsAreAnErrorOrSkippedAndCounted) {
  const std::string text = "x;y\n1;2\n3;NA\n5;\n7\n9;-\n11;12\n13;nan\n";
  TableOptions y;
  y.columnName = "y";
  struct Case {
    int line;
    const char* token;
  };
  try {
    readTableText(text, y);
    ADD_FAILURE();
  } catch (const DataFileError& e) {
    EXPECT_STREQ(e.what(), "Fehlender Wert");
    EXPECT_EQ(e.detail(), (ErrorDetail{3, "NA", 2, InputHint::missing}));
  }
  y.skipMissing = true;
  const TableSeries table = readTableText(text, y);
  EXPECT_EQ(valuesOf(table), (std::vector<long double>{2, 12}));
  EXPECT_EQ(table.skippedMissing, 5) << "NA, empty, a short row, -, nan";
  EXPECT_EQ(table.firstMissingLine, 3);
  // A row that ends before the column names the row's line.
  TableOptions strict;
  strict.columnNumber = 2;
  try {
    readTableText("1;2\n3\n", strict);
    ADD_FAILURE();
  } catch (const DataFileError& e) {
    EXPECT_EQ(e.detail(), (ErrorDetail{2, "", 2, InputHint::missing}));
  }
}

TEST(TableText, RefusedCellsTellLineColumnTokenAndWhatMayHelp) {
  struct Case {
    const char* why;
    std::string text;
    bool decimalComma;
    const char* message;
    ErrorDetail detail;
  };
  // The hint fits what would make the cell readable: 2,5 is a number once the comma is decimal,
  // 4.5 once the point is, and 2;3 would split at ';'. A plain word gets no hint. 1e400 fits an
  // 80-bit extended real but is refused because a double ends at about 1.8e308. Of 70 digits the
  // error keeps the first 64.
  const Case cases[] = {
      {"a decimal comma",
       "a;b\n1;2,5\n",
       false,
       "Ungültige numerische Eingabe",
       {2, "2,5", 2, InputHint::decimalComma}},
      {"a decimal point with --decimal-comma",
       "a;b\n1;2,5\n3;4.5\n",
       true,
       "Ungültige numerische Eingabe",
       {3, "4.5", 2, InputHint::decimalPoint}},
      {"another delimiter inside the cell",
       "a,b\n1,2;3\n",
       false,
       "Ungültige numerische Eingabe",
       {2, "2;3", 2, InputHint::delimiter}},
      {"a word",
       "a,b\n1,2\n3,zwei\n",
       false,
       "Ungültige numerische Eingabe",
       {3, "zwei", 2, InputHint::none}},
      {"beyond the double range",
       "a,b\n1,1e400\n",
       false,
       "Gleitkommaüberlauf",
       {2, "1e400", 2, InputHint::none}},
      {"more than 64 characters",
       "a,b\n1," + std::string(70, '1') + "\n",
       false,
       "Ungültige numerische Eingabe",
       {2, std::string(64, '1'), 2, InputHint::none}},
  };
  for (const Case& c : cases) {
    TableOptions options;
    options.columnNumber = 2;
    options.decimalComma = c.decimalComma;
    try {
      readTableText(c.text, options);
      ADD_FAILURE() << c.why;
    } catch (const DataFileError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.why;
      EXPECT_EQ(e.detail(), c.detail) << c.why;
    }
  }
}

TEST(TableText, ColumnsThatCannotBeReadAreRefusedBeforeAnyValue) {
  struct Case {
    const char* why;
    std::string text;
    TableOptions options;
    const char* message;
  };
  TableOptions fifth;
  fifth.columnNumber = 5;
  TableOptions missingName;
  missingName.columnName = "Zeit";
  TableOptions first;
  // The last text reads equally well as one column with decimal commas and as two columns split at
  // the comma, so the reader asks instead of choosing. The first has four cells a row, hence the 4
  // in the message about column 5.
  const Case cases[] = {
      {"a column beyond the rows", "1;2;3;4\n5;6;7;8\n", fifth,
       "Die Spalte 5 gibt es nicht: die ersten Zeilen haben höchstens 4 Spalten (Trennzeichen ;)"},
      {"a name no header cell has", "a,b\n1,2\n", missingName,
       "Die Spalte \"Zeit\" gibt es nicht; die Kopfzeile hat: a, b"},
      {"a name without a header", "1,2\n3,4\n", missingName,
       "Die Spalte \"Zeit\" gibt es nicht: die Datei hat keine Kopfzeile"},
      {"a comma that may be a decimal comma", "1,5\n2,25\n-3,0\n", first,
       "Ist das Komma in \"1,5\" ein Dezimalkomma oder ein Trennzeichen? --decimal-comma oder "
       "--delimiter , sagt es"},
  };
  for (const Case& c : cases) {
    try {
      readTableText(c.text, c.options);
      ADD_FAILURE() << c.why;
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.why;
      EXPECT_FALSE(errorDetailOf(e)) << c.why;
    }
  }
  // Named, the same delimiter is no question.
  TableOptions comma;
  comma.delimiter = Delimiter::comma;
  EXPECT_EQ(readTableText("1,5\n2,25\n", comma).series.valueCount, 2);
}

// The literal with Ctrl-Z is split after \x1A because the digit 5 that follows would otherwise
// belong to the hex escape. An empty text gives no values and no error, even though column 2 is
// asked for.
TEST(TableText, EndsOfTheData) {
  TableOptions second;
  second.columnNumber = 2;
  // Ctrl-Z ends the data, as in the plain reader; a last row without a
  // line break is complete.
  EXPECT_EQ(valuesOf(readTableText("1,2.5\n3,4.5\x1A"
                                   "5,6.5\n",
                                   second)),
            (std::vector<long double>{2.5, 4.5}));
  EXPECT_EQ(valuesOf(readTableText("1,2.5\n3,4.5", second)), (std::vector<long double>{2.5, 4.5}));
  EXPECT_EQ(readTableText("", second).series.valueCount, 0);
  // An interval file read as a column: a cut last line is left out.
  const std::string lines = " 1.00000000000000E-0009\r\n-2.50000000000000E-0010\r\n";
  TableOptions first;
  for (const std::string cut : {" 3.5", " 3.50000000000000E-0010", " 3.50000000000000E-0010\r"}) {
    const TableSeries table = readTableText(lines + cut, first);
    EXPECT_EQ(table.series.valueCount, 2) << cut;
    EXPECT_EQ(table.series.cutLine, (CutLine{3, static_cast<std::int64_t>(cut.size())})) << cut;
  }
}

// Rows of changing length or a single line pass as plain numbers; a header word over a number or
// rows of two cells each make a table. 1,5 counts as one too, although its comma may be a decimal
// comma. With false as the second argument the text is only the head of a file, so the unfinished
// 3.5x at its end is not judged.
TEST(LooksLikeTable, TellsTablesFromNumbers) {
  EXPECT_FALSE(looksLikeTable("1.5\n2.5\n3.5\n", true));
  EXPECT_FALSE(looksLikeTable("1 2\n3\n4 5 6\n", true)) << "rows of different lengths";
  EXPECT_FALSE(looksLikeTable("1 2 3 4", true)) << "one line";
  EXPECT_FALSE(looksLikeTable("1e400\n", true)) << "an overflow is no table";
  EXPECT_TRUE(looksLikeTable("1 2\n3 4\n", true));
  EXPECT_TRUE(looksLikeTable("x\n1\n", true));
  EXPECT_TRUE(looksLikeTable("1,5\n2,5\n", true));
  // The literal is split after \xBF, or the digit 1 would be taken into the hex escape.
  EXPECT_TRUE(
      looksLikeTable("\xEF\xBB\xBF"
                     "1;2\n",
                     true));
  // Only whole lines of a head count.
  EXPECT_FALSE(looksLikeTable("1.5\n2.5\n3.5x", false));
}

class TableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::filesystem::temp_directory_path() / ("table_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// The file read in pieces (the layout from the first 64 KiB, then the
// rest as it comes) gives what the text in one piece gives.
TEST_F(TableFileTest, ReadsAcrossPieces) {
  const std::vector<std::string> numbers = numberTexts(80000);
  std::string text = "Nr;\"Wert in s\"\r\n";
  for (std::size_t i = 0; i < numbers.size(); ++i)
    text += std::to_string(i) + ";\"" + withDecimalComma(numbers[i]) + "\"\r\n";
  // More than 2 MiB, far beyond the 64 KiB that the layout is found from, so that the test cannot
  // shrink to a single piece unnoticed.
  ASSERT_GT(text.size(), std::size_t{1 << 21});
  const auto path = dir_ / "table.csv";
  std::ofstream(path, std::ios::binary) << text;
  TableOptions options;
  options.columnName = "Wert in s";
  options.decimalComma = true;
  const TableSeries table = readTableFile(path.string(), options);
  expectSameSeries(table.series, plainSeries(numbers), "a file of several pieces");
  const TableCount count = countTableFile(path.string(), options);
  EXPECT_EQ(count.values, static_cast<std::int64_t>(numbers.size()));
  EXPECT_EQ(count.layout.columnNumber, 2);
}

// "-" reads standard input, a pipe here, which stays open.
TEST_F(TableFileTest, StandardInput) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // The real standard input is put aside here and restored at the end, since the whole test
  // process shares it.
  const int savedInput = ::dup(STDIN_FILENO);
  ASSERT_EQ(::dup2(pipeEnds[0], STDIN_FILENO), STDIN_FILENO);
  ::close(pipeEnds[0]);
  // Writing and reading run side by side; closing the write end gives the reader its end of file,
  // without which it would go on waiting for data.
  std::thread writer([fd = pipeEnds[1]] {
    const std::string text = "a b\n1 2\n3 4\n";
    // The ! uses the result of write, since a cast to void alone does not quiet GCC's warning
    // about an unused result.
    for (const char c : text) (void)!::write(fd, &c, 1);  // byte by byte, as a slow program
    ::close(fd);
  });
  TableOptions options;
  options.columnName = "b";
  const TableSeries table = readTableFile("-", options);
  writer.join();
  EXPECT_EQ(valuesOf(table), (std::vector<long double>{2, 4}));
  // F_GETFD gives -1 for a closed descriptor and 0 for an open one without the close-on-exec flag,
  // which dup2 leaves clear.
  EXPECT_EQ(::fcntl(STDIN_FILENO, F_GETFD), 0) << "standard input stays open";
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
}

}  // namespace
}  // namespace platform
