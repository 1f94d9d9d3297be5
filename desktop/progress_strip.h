// The strip below the window's drawing that shows a run's progress: a bar
// and a label with the phase, the steps, the percentage and the time left
// (progress_text.h). The window shows it while a run lasts and hides it
// when the run ends.
#pragma once

#include <QWidget>

#include "shell/run_progress.h"

class QLabel;
class QProgressBar;

namespace desktop {

// The rows the window grows by to hold the strip below its client area.
inline constexpr int kProgressStripHeight = 24;

class ProgressStrip : public QWidget {
 public:
  explicit ProgressStrip(QWidget* parent);

  void display(const shell::ProgressSnapshot& snapshot);

 private:
  QProgressBar* bar_;
  QLabel* label_;
};

}  // namespace desktop
