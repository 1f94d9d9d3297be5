/*
 * Feeds snapshots of a run to the label and the per mille functions and compares both results. A
 * total of zero means the extent is unknown: the label is then the phase alone, or a default word
 * if that is empty, and the per mille value is -1.
 */
#include "shell/progress_text.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(ProgressText, PhaseStepsPercentageAndTimeLeft) {
  struct Case {
    ProgressSnapshot snapshot;
    std::string label;
    int permille;
  };
  // The total stands before the count done. The time left is missing after 0.5 s, with nothing
  // done, with everything done and once cancelling has begun.
  const Case cases[] = {
      {{"Gas aufstellen", 0, 0, 0.5, false}, "Gas aufstellen", -1},
      {{"", 0, 0, 0.0, false}, "Berechnung", -1},
      // 120000 events in 8 s: the other 180000 take 12 s more.
      {{"Ereignisse", 300000, 120000, 8.0, false},
       "Ereignisse 120000 von 300000 · 40 % · noch etwa 12 s",
       400},
      {{"Ereignisse", 300000, 120000, 0.5, false}, "Ereignisse 120000 von 300000 · 40 %", 400},
      {{"Tests", 5, 0, 3.0, false}, "Tests 0 von 5 · 0 %", 0},
      {{"Tests", 5, 5, 4.0, false}, "Tests 5 von 5 · 100 %", 1000},
      // 100 of 1000 in 20 s: 900 more take 180 s.
      {{"Datei lesen", 1000, 100, 20.0, false},
       "Datei lesen 100 von 1000 · 10 % · noch etwa 3 min 00 s",
       100},
      // 1 of 1000 in 10 s: 9990 s more, 2 h 46 min 30 s.
      {{"Ereignisse", 1000, 1, 10.0, false},
       "Ereignisse 1 von 1000 · 0 % · noch etwa 2 h 46 min",
       1},
      {{"Tests", 5, 2, 4.0, true}, "Tests 2 von 5 · 40 % · wird abgebrochen", 400},
      {{"Gas aufstellen", 0, 0, 4.0, true}, "Gas aufstellen · wird abgebrochen", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progressLabel(c.snapshot), c.label);
    EXPECT_EQ(progressPermille(c.snapshot), c.permille) << c.label;
  }
}

}  // namespace
}  // namespace shell
