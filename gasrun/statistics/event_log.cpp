/*
 * Counts the logged events of one kind and sums their time steps into the intervals between them.
 */
#include "gasrun/statistics/event_log.h"

namespace gasrun {

std::int32_t countKind(const tZeitintervallstore& eventLog, std::int32_t eventCount,
                       std::uint8_t kind) {
  std::int32_t count = 0;
  for (std::int32_t j = 1; j <= eventCount; ++j)
    if (eventLog[static_cast<std::size_t>(j)].kind() == kind) ++count;
  return count;
}

void buildIntervals(const tZeitintervallstore& eventLog, std::int32_t eventCount, std::uint8_t kind,
                    extendedvektor& series) {
  long double acc = 0.0L;
  std::size_t i = 1;
  for (std::int32_t j = 1; j <= eventCount; ++j) {
    const tEventEntry& entry = eventLog[static_cast<std::size_t>(j)];
    acc = entry.timeStep() + acc;
    // Steps 2, 3, 4 with kinds 1, 2, 2 give kind 2 the intervals 5 and 4; series must already have
    // these slots.
    if (entry.kind() == kind) {
      series[i++] = acc;
      acc = 0.0L;
    }
  }
}

}  // namespace gasrun
