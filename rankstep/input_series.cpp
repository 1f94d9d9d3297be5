/*
 * Turns the data file into the run's series, together with a record of how it was read and the
 * German warnings a user should see. readInputSeries starts from the facts the caller asked for
 * and, for a table, overwrites them with what the reader found. It then collects the warnings and
 * stores the series in the state as its last step. A reader that throws therefore leaves the state
 * as it was before.
 */
#include "rankstep/input_series.h"

#include "platform/number_text.h"

namespace rankstep {

namespace {
// A line of the interval file: 23 characters, CR and LF.
constexpr std::int64_t kIntervalLineBytes = 25;
}  // namespace

// The warning's numbers repeat the text's: count is the bytes the cut line has, total the 25 of a
// full one.
patterntest::Warning cutLineWarning(const platform::CutLine& cut) {
  patterntest::Warning warning;
  warning.kind = patterntest::WarningKind::cutLine;
  warning.count = cut.bytes;
  warning.total = kIntervalLineBytes;
  warning.text = "Abgeschnittene letzte Zeile: Zeile " + platform::integerText(cut.line) +
                 " der Intervalldatei hat nur " + platform::integerText(cut.bytes) + " von " +
                 platform::integerText(kIntervalLineBytes) + " Zeichen; ihr Wert wurde weggelassen";
  return warning;
}

patterntest::Warning columnsWarning(std::int32_t perLine, std::int32_t values) {
  patterntest::Warning warning;
  warning.kind = patterntest::WarningKind::columns;
  warning.count = perLine;
  warning.total = values;
  warning.text = platform::integerText(perLine) +
                 " Werte je Zeile: als eine Reihe Zeile für Zeile gelesen; für eine Spalte: "
                 "--column N";
  return warning;
}

// `cells` counts the skipped cells too, so the text reads "13 von 1313" when 1300 numbers were
// kept.
patterntest::Warning missingWarning(std::int64_t skipped, std::int64_t cells, std::int32_t column,
                                    std::int64_t firstLine) {
  patterntest::Warning warning;
  warning.kind = patterntest::WarningKind::missing;
  warning.count = skipped;
  warning.total = cells;
  warning.text = "Fehlende Werte: " + platform::integerText(skipped) + " von " +
                 platform::integerText(cells) + " Zellen der Spalte " +
                 platform::integerText(column) +
                 " übersprungen (leer, NA, NaN oder -), die erste in Zeile " +
                 platform::integerText(firstLine);
  return warning;
}

InputFacts requestedInput(const std::string& path,
                          const std::optional<platform::TableOptions>& table) {
  InputFacts facts;
  facts.path = path;
  // Without a table the column and delimiter stay empty, which marks a plain read in the report.
  if (!table) return facts;
  // A name takes precedence over a number; just one of the two is set until the file has been
  // read.
  if (table->columnName.empty())
    facts.columnNumber = table->columnNumber;
  else
    facts.columnName = table->columnName;
  if (table->delimiter) facts.delimiter = platform::delimiterName(*table->delimiter);
  facts.decimalComma = table->decimalComma;
  // An unstated header counts as false here; the layout found by the reader replaces it later.
  facts.header = table->header.value_or(false);
  return facts;
}

InputRead readInputSeries(RankstepState& state, const std::string& path,
                          const std::optional<platform::TableOptions>& table,
                          platform::RunObserver& observer) {
  InputRead read;
  read.facts = requestedInput(path, table);
  platform::DataSeries series;
  if (table) {
    platform::TableSeries column = platform::readTableFile(path, *table, observer);
    series = std::move(column.series);
    const platform::TableLayout& layout = column.layout;
    read.facts.columnNumber = layout.columnNumber;
    read.facts.columnName = layout.columnName;
    read.facts.delimiter = platform::delimiterName(layout.delimiter);
    read.facts.header = layout.header;
    read.facts.skippedMissing = column.skippedMissing;
    // The series holds the kept values alone, so the cells of the column are skipped plus kept.
    if (column.skippedMissing > 0)
      read.warnings.push_back(missingWarning(column.skippedMissing,
                                             column.skippedMissing + series.valueCount,
                                             layout.columnNumber, column.firstMissingLine));
  } else {
    series = platform::readDataFile(path, observer);
    if (series.valuesPerLine >= 2)
      read.warnings.push_back(columnsWarning(series.valuesPerLine, series.valueCount));
  }
  // Put in front, so a cut line comes before a columns or missing warning.
  if (series.cutLine) read.warnings.insert(read.warnings.begin(), cutLineWarning(*series.cutLine));
  // Nothing after this point reads the file, so series and count change together or not at all.
  state.inputSeries = std::move(series.values);
  state.valueCount = series.valueCount;
  return read;
}

}  // namespace rankstep
