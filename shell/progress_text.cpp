/*
 * Turns a progress snapshot into a German label and into a share in thousandths. Both clamp the
 * step count in the same way, so a count beyond the total reads as complete in either.
 */
#include "shell/progress_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace shell {

namespace {

constexpr double kLeastSecondsForEstimate = 1.0;

// Callers check steps > 0 first: std::clamp is undefined when the upper bound lies below the
// lower.
std::int64_t clampedDone(const ProgressSnapshot& s) {
  return std::clamp<std::int64_t>(s.done, 0, s.steps);
}

// Seconds are dropped from an hour on: 75 gives "1 min 15 s", 3725 gives "1 h 02 min".
std::string durationText(std::int64_t seconds) {
  char text[48];
  if (seconds < 60)
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(seconds));
  else if (seconds < 3600)
    std::snprintf(text, sizeof text, "%lld min %02lld s", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60));
  return text;
}

}  // namespace

int progressPermille(const ProgressSnapshot& snapshot) {
  if (snapshot.steps <= 0) return -1;
  return static_cast<int>(clampedDone(snapshot) * 1000 / snapshot.steps);
}

std::string progressLabel(const ProgressSnapshot& snapshot) {
  std::string label = snapshot.phase.empty() ? "Berechnung" : snapshot.phase;
  if (snapshot.steps > 0) {
    const std::int64_t done = clampedDone(snapshot);
    label += " " + std::to_string(done) + " von " + std::to_string(snapshot.steps) + " · " +
             std::to_string(done * 100 / snapshot.steps) + " %";
    if (done > 0 && done < snapshot.steps && snapshot.phaseSeconds >= kLeastSecondsForEstimate &&
        !snapshot.cancelling) {
      // Assumes the pace so far holds: 40 of 100 steps in 12 s leave 12 * 60 / 40 = 18 s. The
      // condition above keeps done from being 0 here.
      const double left = snapshot.phaseSeconds * static_cast<double>(snapshot.steps - done) /
                          static_cast<double>(done);
      label += " · noch etwa " + durationText(std::llround(left));
    }
  }
  if (snapshot.cancelling) label += " · wird abgebrochen";
  return label;
}

}  // namespace shell
