/*
 * Checks how number text becomes a DataSeries and how refused input is reported. The DataText
 * tests work on strings in memory, mostly through readDataText; the DataFileTest tests send real
 * files through readDataFile, where chunked reading, progress and system errors come in. Values
 * are stored from index 1, so values[valueCount] is the last one. A refused token arrives as a
 * DataFileError, also catchable as UserError, whose detail gives line, token, column and hint.
 */
#include "platform/data_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/user_error.h"

namespace platform {
namespace {

// Joins 1.5, 2.5 and so on with the given line end; a count of 3 with "\n" and false gives
// "1.5\n2.5\n3.5".
std::string numbersOneALine(int count, const char* lineEnd, bool lastLineEnd) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += std::to_string(i) + ".5";
    if (i < count || lastLineEnd) text += lineEnd;
  }
  return text;
}

TEST(DataText, CountsAndOrder) {
  struct Case {
    std::string text;
    int expectedCount;
    const char* why;
  };
  // The literals lean on escape rules: \001 takes at most three octal digits, so the 7 after it is
  // a token of its own, while \x takes as many hex digits as follow, so "abc" needs a literal of
  // its own to stay out of the \x1A.
  const Case cases[] = {
      {numbersOneALine(1200, "\r\n", true), 1200, "one number a line, final line break"},
      {numbersOneALine(1200, "\n", false), 1200, "no line break after the last number: kept"},
      {"1 2\t3\r\n4\f5\v6\0017", 7, "blanks, tabs and control characters separate"},
      {"   \r\n\t  \n", 0, "white space only"},
      {"", 0, "no character at all"},
      {"1 2 3\x1A 4 5", 3, "Ctrl-Z ends the data"},
      {"1 2 3\x1A", 3, "Ctrl-Z right after white space"},
      {"1 2 3\x1A"
       "abc",
       3, "what follows Ctrl-Z is not read"},
      {"\x1A", 0, "Ctrl-Z first"},
      {"+1 -2 .5 5. 1e3 1E-3 2.5e+2", 7, "signs, points and exponents"},
  };
  for (const auto& c : cases) {
    const DataSeries series = readDataText(c.text);
    EXPECT_EQ(series.valueCount, c.expectedCount) << c.why;
    // The extra entry is index 0, which holds no value from the text; even an empty text gives a
    // vector of size 1.
    EXPECT_EQ(series.values.size(), static_cast<std::size_t>(c.expectedCount) + 1) << c.why;
  }
  const DataSeries ordered = readDataText(numbersOneALine(1200, "\n", false));
  for (int i = 1; i <= 1200; ++i) ASSERT_EQ(ordered.values[i], i + 0.5L);
}

// A program killed while it appends leaves an interval file (23 characters
// and CR LF a line) whose last line lacks its line break: that line's value
// is left out, whatever part of it is there.
TEST(DataText, AnIntervalFileWhoseLastLineIsCut) {
  const std::string lines = " 1.00000000000000E-0009\r\n-2.50000000000000E-0010\r\n";
  struct Case {
    std::string text;
    int expectedCount;
    std::optional<CutLine> cut;
    const char* why;
  };
  // CutLine gives the line number and how many characters of that line are there: " 3.5" is {3,
  // 4}, and a CR without its LF still counts, {3, 24}. The rule needs whole lines of the interval
  // file's length before the cut one, so 3.5 after 1.5 and 2.5 stays a value, and the line "7"
  // turns the rule off.
  const Case cases[] = {
      {lines, 2, std::nullopt, "whole lines"},
      {lines + " 3.5", 2, CutLine{3, 4}, "cut inside the number"},
      {lines + " 3.50000000000000E-", 2, CutLine{3, 19}, "cut inside the exponent"},
      {lines + " 3.50000000000000E-0010", 2, CutLine{3, 23}, "cut before the line break"},
      {lines + " 3.50000000000000E-0010\r", 2, CutLine{3, 24}, "cut between CR and LF"},
      {lines + " ", 2, CutLine{3, 1}, "cut after the sign's blank"},
      {"1.5\r\n2.5\r\n3.5", 3, std::nullopt, "other lines: the last number is kept"},
      {lines + "7\n8", 4, std::nullopt, "a line of another length: no interval file"},
  };
  for (const Case& c : cases) {
    const DataSeries series = readDataText(c.text);
    EXPECT_EQ(series.valueCount, c.expectedCount) << c.why;
    EXPECT_EQ(series.cutLine, c.cut) << c.why;
  }
  EXPECT_EQ(readDataText(lines + " 3.5").values[2], static_cast<long double>(-2.5e-10));
}

// The series stores long double, yet a token is rounded to double: 0.1 comes back as the double
// nearest to it, and 1e-400, which an x87 long double could hold, becomes 0. Parsing straight to
// long double would fail here.
TEST(DataText, ValuesAreHeldAsDoubles) {
  const DataSeries series =
      readDataText("0.1 1.00000000000000000001 -3.00000000000000E-0009 1e-400");
  ASSERT_EQ(series.valueCount, 4);
  EXPECT_EQ(series.values[1], static_cast<long double>(0.1));  // not 0.1L
  EXPECT_NE(series.values[1], 0.1L);
  EXPECT_EQ(series.values[2], 1.0L);  // differs from 1 only beyond double precision
  EXPECT_EQ(series.values[3], static_cast<long double>(-3e-9));
  EXPECT_EQ(series.values[4], 0.0L);  // underflow passes silently
}

TEST(DataText, LongTokensAreSplitAtSixtyFourCharacters) {
  const std::string digits70(70, '1');
  const DataSeries series = readDataText(digits70);
  ASSERT_EQ(series.valueCount, 2);
  EXPECT_EQ(series.values[2], 111111.0L);
  // A 64-character token whose rest is not a number fails at the rest.
  EXPECT_THROW(readDataText(std::string(64, '2') + "e5x"), UserError);
}

TEST(DataText, InvalidTokens) {
  // 1e5000 stands here and not with the overflow below: it lies beyond even the x87 extended range
  // (about 1.19e4932), while 1e400 fits that range and fails as a double. The byte order mark is
  // refused because it does not open the text.
  const char* texts[] = {"1,5",
                         "abc",
                         "1 2 x",
                         "1e",
                         "+",
                         ".",
                         "1e+",
                         "--1",
                         "0x10",
                         "inf",
                         "nan",
                         "1.2.3",
                         ("1 \xEF\xBB\xBF"
                          "1"),
                         "1e5000"};
  for (const char* text : texts) {
    try {
      readDataText(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), "Ungültige numerische Eingabe") << text;
    }
  }
  try {
    readDataText("1e400");
    ADD_FAILURE() << "accepted a value beyond the double range";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Gleitkommaüberlauf");
  }
}

// What may help with a refused token, as a user would guess it.
TEST(DataText, RefusedTokensGetAHintWhereOneFits) {
  struct Case {
    const char* text;
    InputHint hint;
  };
  // Position matters as much as the token: a word that opens the text points to a header, while
  // "zwei" and "x" after a number get no hint. One comma inside a number suggests a decimal comma
  // (2,25), several numbers in one token a table row (1,5;2,5).
  const Case cases[] = {
      {"Zeit Wert\n1 2\n", InputHint::header},   // a header line
      {"\"x\"\n\"1\" 2\n", InputHint::header},   // R's write.table
      {",x\n0,1.5\n", InputHint::header},        // pandas' to_csv
      {"Zeit;Wert\n1;2\n", InputHint::header},   // a spreadsheet's header
      {"1.5\n2,25\n", InputHint::decimalComma},  // a German number
      {"1,5;2,5\n", InputHint::table},           // a German spreadsheet's row
      {"1.5,2.5,3\n", InputHint::table},         // a CSV row
      {"1;NA;3\n", InputHint::table},            // with a missing cell
      {"1\n2\nNA\n", InputHint::missing},        // R's missing value
      {"1\n2\n-\n", InputHint::missing},
      {"1\n2\nzwei\n", InputHint::none},  // a word among numbers
      {"1 x\n", InputHint::none},         // not the first token
      {"1\n1e400\n", InputHint::none},    // an overflow
      {"#\n", InputHint::none},
  };
  for (const Case& c : cases) {
    try {
      readDataText(c.text);
      ADD_FAILURE() << c.text;
    } catch (const DataFileError& e) {
      EXPECT_EQ(e.detail().hint, c.hint) << c.text;
      EXPECT_EQ(e.detail().column, 0) << c.text;
    }
  }
  // The default wording names command line options; HintWording::window gives a text that contains
  // "Öffnen".
  EXPECT_EQ(hintText(InputHint::none), "");
  EXPECT_NE(hintText(InputHint::header).find("--column"), std::string::npos);
  EXPECT_NE(hintText(InputHint::decimalComma).find("--decimal-comma"), std::string::npos);
  EXPECT_NE(hintText(InputHint::header, HintWording::window).find("Öffnen"), std::string::npos);
}

// A UTF-8 byte order mark at the start is skipped, however the pieces of
// the file cut it; bytes that only begin like it stay.
TEST(DataText, AByteOrderMarkAtTheStartIsSkipped) {
  const DataSeries series = readDataText(
      "\xEF\xBB\xBF"
      "1.5\n2.5\n");
  EXPECT_EQ(series.valueCount, 2);
  EXPECT_EQ(series.values[1], 1.5L);
  const std::string marked =
      "\xEF\xBB\xBF"
      "12";
  const std::string unmarked =
      "\xEF\xBB"
      "12";
  // Tries each split into two pieces, either of which may be empty. strip() returns what can be
  // passed on from its piece and sets held to earlier bytes that turned out not to be a mark, so
  // held goes out before the returned view, and rest() after the last piece.
  for (std::size_t cut = 0; cut <= marked.size(); ++cut) {
    for (const std::string& text : {marked, unmarked}) {
      // The unmarked text is one byte shorter, and substr throws std::out_of_range for a start
      // beyond the end.
      if (cut > text.size()) continue;
      ByteOrderMark mark;
      std::string out;
      std::string_view held;
      const std::string_view first = mark.strip(std::string_view(text).substr(0, cut), held);
      out += std::string(held) + std::string(first);
      const std::string_view second = mark.strip(std::string_view(text).substr(cut), held);
      // strip() has to set held on this call too, even to empty, or bytes held after the first
      // piece would come out twice.
      out += std::string(held) + std::string(second) + std::string(mark.rest());
      EXPECT_EQ(out, text == marked ? "12" : unmarked) << cut;
    }
  }
  ByteOrderMark cutShort;
  std::string_view held;
  EXPECT_EQ(cutShort.strip("\xEF\xBB", held), "");
  EXPECT_EQ(cutShort.rest(), "\xEF\xBB") << "a file that ends inside the mark keeps its bytes";
}

// A table read whole, row by row: the number of values every line holds.
TEST(DataText, ValuesPerLineOfATableReadWhole) {
  struct Case {
    const char* text;
    std::int32_t valuesPerLine;
  };
  // 0 means that no table was found: the lines hold differing numbers of values, there is a single
  // line, or one value a line makes a plain series.
  const Case cases[] = {
      {"1 2 3 4\n5 6 7 8\n", 4},
      {"1\t2\r\n3\t4\r\n\r\n5\t6", 2},  // blank lines aside, the last without a break
      {"1 2\n3\n", 0},
      {"1 2 3 4\n", 0},  // one line: a series written in a row
      {"1\n2\n", 0},
      {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readDataText(c.text).valuesPerLine, c.valuesPerLine) << c.text;
}

// The first token the reader cannot take, with its 1-based line.
TEST(DataText, WhereTheFirstBadTokenLies) {
  struct Case {
    const char* why;
    std::string text;
    const char* message;
    ErrorDetail detail;
  };
  const std::string letters70(70, 'a');
  const Case cases[] = {
      {"a header line",
       "Intervalle in s\n1.5\n2.5\n",
       "Ungültige numerische Eingabe",
       {1, "Intervalle", 0, InputHint::header}},
      {"a decimal comma",
       "1.5\n2.5\n  4 3,5 7\n",
       "Ungültige numerische Eingabe",
       {3, "3,5", 0, InputHint::decimalComma}},
      {"Windows line ends", "1\r\n2\r\n\r\nx1\r\n", "Ungültige numerische Eingabe", {4, "x1"}},
      {"beyond the double range", "1\n1e400\n", "Gleitkommaüberlauf", {2, "1e400"}},
      {"a long run is cut at 64 characters",
       "\n\n" + letters70,
       "Ungültige numerische Eingabe",
       {3, std::string(64, 'a'), 0, InputHint::header}},
      {"the rest of a long run",
       std::string(64, '1') + "x",
       "Ungültige numerische Eingabe",
       {1, "x"}},
  };
  for (const Case& c : cases) {
    try {
      readDataText(c.text);
      ADD_FAILURE() << c.why << ": accepted";
    } catch (const DataFileError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.why;
      EXPECT_EQ(e.detail(), c.detail) << c.why;
      EXPECT_EQ(errorDetailOf(e), c.detail) << c.why;
    }
  }
}

// Gives each test a directory and removes it afterwards with its contents. The process number in
// the name keeps test programs that run at the same time apart; tests of one process reuse the
// name one after the other.
class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::filesystem::temp_directory_path() / ("data_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(DataFileTest, ReadsAcrossChunkBoundaries) {
  // More than one read chunk, with a token straddling each boundary.
  const auto path = dir_ / "in.txt";
  std::string text;
  int count = 0;
  // Each line is 25 bytes, so the loop stops at 120000 lines and exactly 3000000 bytes.
  while (text.size() < 3'000'000) {
    text += " 1.23456789012345E-0009\r\n";
    ++count;
  }
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before it is read.
  std::ofstream(path, std::ios::binary) << text;
  // Keeps the last numbers reported. Progress is counted in bytes: the announced total and the
  // final count must both equal the file size, and a remaining -1 shows that phase() was not
  // called.
  struct Progress : RunObserver {
    std::int64_t steps = -1, done = 0;
    void phase(const std::string&, std::int64_t s) override { steps = s; }
    void progress(std::int64_t d) override { done = d; }
  } progress;
  const DataSeries series = readDataFile(path.string(), progress);
  EXPECT_EQ(series.valueCount, count);
  EXPECT_EQ(series.values[count], static_cast<long double>(1.23456789012345e-9));
  EXPECT_EQ(progress.done, static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(progress.steps, static_cast<std::int64_t>(text.size()));
}

TEST_F(DataFileTest, BadTokenInAFile) {
  const auto path = dir_ / "in.txt";
  std::ofstream(path, std::ios::binary) << "Zeit\n1.5\n";
  try {
    readDataFile(path.string());
    ADD_FAILURE();
  } catch (const DataFileError& e) {
    EXPECT_STREQ(e.what(), "Ungültige numerische Eingabe");
    EXPECT_EQ(e.detail(), (ErrorDetail{1, "Zeit", 0, InputHint::header}));
  }
}

TEST_F(DataFileTest, FileErrors) {
  try {
    readDataFile((dir_ / "missing.txt").string());
    ADD_FAILURE();
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Datei nicht gefunden");
    EXPECT_FALSE(errorDetailOf(e)) << "no place in a file that is missing";
  }
  // A directory in place of the file: an input/output error with a code.
  try {
    readDataFile(dir_.string());
    ADD_FAILURE();
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "E/A-Fehler 5");
  }
}

}  // namespace
}  // namespace platform
