/*
 * Builds the command-line options, whose handlers store each value in the program or the settings;
 * a handler returns an error text, or nothing when it accepts the value. Table options gather in
 * tableOptions and reach program.table, the one a run reads, only together with --column, so their
 * order on the command line does not matter. rankstepOptionsProblem belongs after the whole
 * command line, since a --column may still follow.
 */
#include "rankstep/app/rankstep_options.h"

#include <climits>

#include "patterntest/permutation_reference.h"
#include "rankstep/calculation_run.h"
#include "shell/headless_settings.h"

namespace rankstep::app {

namespace {

// A table's option was given: it joins the table of --column, given before
// or after it.
void tableOptionGiven(RankstepProgram& program, const char* name) {
  // Recorded in the order given, because the complaint about a missing --column names the first
  // one.
  program.tableOptionsGiven.emplace_back(name);
  // Copies the whole set again. With "--column 2 --delimiter tab" the first option copies column 2
  // and the second copies both; in the reverse order nothing is copied until --column arrives.
  if (program.columnGiven) program.table = program.tableOptions;
}

}  // namespace

// The handlers hold the program by reference, so it must outlive the returned table.
shell::OptionTable rankstepOptions(RankstepProgram& program, shell::HeadlessSettings& settings) {
  return {
      {"--t", "TEXT",
       "the vector length t of the ordinal patterns, 2 to 9; a real number is cut to a whole "
       "one (default 2, also for an empty text)",
       [&program](const std::string& value) -> std::optional<std::string> {
         // The text goes on unchecked and no error is returned from here, just as when it is typed
         // into the field.
         edit1Change(program.state, value);
         return std::nullopt;
       }},
      shell::fileOption("--input",
                        "the data file: numbers separated by blanks, tabs or line "
                        "breaks (default in.txt in the working folder; - is standard input)",
                        program.input),
      {"--column", "N|NAME",
       "read one column of a table: its number (1 is the first) or its header's name; the "
       "delimiter and a header row are found from the first rows",
       [&program](const std::string& value) -> std::optional<std::string> {
         platform::TableOptions& table = program.tableOptions;
         // A number is tried first; the upper limit makes the cast to 32 bits lossless.
         if (const auto number = shell::unsignedNumber(value, 1, INT32_MAX)) {
           table.columnNumber = static_cast<std::int32_t>(*number);
         } else if (!value.empty() && value.find_first_not_of("0123456789") != std::string::npos) {
           // A name needs at least one character that is not a digit, so "x1" is a name, while "0"
           // and an empty value end in the error below.
           table.columnName = value;
         } else {
           return "--column needs a column number from 1 or a header's name, not '" + value + "'";
         }
         program.columnGiven = true;
         // Takes along the table options given before --column; later ones are copied by
         // tableOptionGiven.
         program.table = table;
         return std::nullopt;
       }},
      {"--delimiter", "tab|space|,|;",
       "the table's delimiter (default: found from the first rows; space: runs of blanks)",
       [&program](const std::string& value) -> std::optional<std::string> {
         const std::optional<platform::Delimiter> delimiter = platform::delimiterNamed(value);
         if (!delimiter) return "--delimiter needs tab, space, ',' or ';', not '" + value + "'";
         // Set before tableOptionGiven, which copies the options: in the other order the copy
         // would lack the delimiter.
         program.tableOptions.delimiter = delimiter;
         tableOptionGiven(program, "--delimiter");
         return std::nullopt;
       }},
      {"--decimal-comma", "",
       "the table's numbers have a decimal comma: 1,5 is 1.5 (a comma is then no delimiter)",
       [&program](const std::string&) -> std::optional<std::string> {
         program.tableOptions.decimalComma = true;
         tableOptionGiven(program, "--decimal-comma");
         return std::nullopt;
       }},
      {"--skip-missing", "",
       "skip the column's missing cells (empty, NA, NaN, -) and count them in a warning, instead "
       "of stopping at the first",
       [&program](const std::string&) -> std::optional<std::string> {
         program.tableOptions.skipMissing = true;
         tableOptionGiven(program, "--skip-missing");
         return std::nullopt;
       }},
      {"--fit", "",
       "the chart's axes fitted to the tests instead of the fixed scale of 250 values to a pixel",
       [&program](const std::string&) -> std::optional<std::string> {
         program.fitChart = true;
         return std::nullopt;
       }},
      shell::seedOption(settings,
                        "seed of the verdict's permutations (otherwise the clock), +1 for each "
                        "further run"),
      shell::permutationsOption(
          "random permutations for the verdict's p (default: 9999 where the values hold ties or "
          "k < 5 t!; 0: the chi-square approximation only)",
          patterntest::kMostPermutations, program.permutations),
  };
}

}  // namespace rankstep::app

namespace rankstep::app {

std::optional<std::string> rankstepOptionsProblem(const RankstepProgram& program) {
  if (program.columnGiven) return std::nullopt;
  if (program.tableOptionsGiven.empty()) return std::nullopt;
  // Only the first option is named: "--skip-missing --delimiter tab" without --column complains
  // about --skip-missing.
  return program.tableOptionsGiven.front() +
         " is taken with --column N|NAME (for numbers one a line: --column 1)";
}

}  // namespace rankstep::app
