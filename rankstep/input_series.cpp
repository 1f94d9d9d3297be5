#include "rankstep/input_series.h"

#include "platform/number_text.h"

namespace rankstep {

namespace {
// A line of the interval file: 23 characters, CR and LF.
constexpr std::int64_t kIntervalLineBytes = 25;
}  // namespace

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

std::optional<patterntest::Warning> readInputSeries(RankstepState& state, const std::string& path,
                                                    platform::RunObserver& observer) {
  platform::DataSeries series = platform::readDataFile(path, observer);
  state.inputSeries = std::move(series.values);
  state.valueCount = series.valueCount;
  if (!series.cutLine) return std::nullopt;
  return cutLineWarning(*series.cutLine);
}

}  // namespace rankstep
