// The strip below the window's drawing that shows a run's progress: a bar
// and a label with the phase, the steps, the percentage and the time left
// (progress_text.h), and the button "Abbrechen" that stops the run as
// Escape does. The window shows it while a run lasts and hides it when the
// run ends.
#pragma once

#include <QWidget>
#include <functional>

#include "shell/run_progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace desktop {

class ProgressStrip : public QWidget {
 public:
  ProgressStrip(QWidget* parent, std::function<void()> cancel);

  void display(const shell::ProgressSnapshot& snapshot);
  QPushButton* cancelButton() const { return cancel_; }

 private:
  QProgressBar* bar_;
  QLabel* label_;
  QPushButton* cancel_;
};

}  // namespace desktop
