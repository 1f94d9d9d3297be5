// The main window of a program, built from its FormDescription.
//
// The client area shows a retained image that the window's canvas draws
// into, so covering or moving the window never loses the drawing; the
// canvas's clear erases it to the background colour, as the classic
// window's Refresh did. The controls are child widgets on top of it. Below
// the client area, outside every coordinate the programs draw at, a progress
// strip shows a run's phase, percentage and time left while the run lasts;
// the window is taller than its form by the strip's height.
//
// A click handler runs on a worker thread, so that the window keeps
// repainting, moving and resizing during a long run, and shows the drawing
// as it grows (repainted at most every 30 ms). While the run lasts the edit
// fields and buttons are disabled: no edit and no click is taken, and runs
// never overlap. Escape asks the run to stop at its next event or test;
// closing the window does the same and closes it once the run has ended. A
// stopped run keeps what it drew and shows no message. An exception that
// ends a handler is shown in a message box with platform::messageBoxText
// (see shell/run_guard.h) after the run has ended; the window then waits for the
// next input. Change handlers run on the GUI thread at once.
//
// A program's main (program_main.h does this):
//   QApplication app(argc, argv);
//   FormWindow window(form);       // form with handlers bound to the program's state
//   window.show();
//   return app.exec();
// A click handler runs on the worker thread with the window's canvas and a
// request that carries the window's decimal separator and progress observer.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/progress_strip.h"
#include "desktop/window_canvas.h"
#include "platform/canvas.h"
#include "shell/form_description.h"
#include "shell/run_guard.h"
#include "shell/run_progress.h"

namespace desktop {

class FormWindow : public QWidget {
 public:
  explicit FormWindow(shell::FormDescription form, QWidget* parent = nullptr);
  // Stops a run that still lasts and waits for it.
  ~FormWindow() override;

  // The canvas of the client area; a run draws on it from its thread.
  platform::Canvas& canvas() { return canvas_; }
  // The client area's drawing as it is now.
  QImage image() const { return windowCanvas_->image(); }
  // Every later canvas operation also goes to `extra` (for tests: a draw
  // log of the window's runs). `extra` must outlive the window's runs.
  void addCanvas(platform::Canvas& extra) { canvas_.add(extra); }

  // What a click handler gives its run: the run reports its progress to it
  // and asks it whether to stop.
  platform::RunObserver& observer() { return progress_; }

  // The user's locale's decimal separator, taken when the window is built.
  const std::string& decimalSeparator() const { return decimalSeparator_; }

  // The control of that designer name, or nullptr.
  QWidget* control(std::string_view name) const;

  // Runs a handler at once on the GUI thread; an exception it throws is
  // shown in the message box. For the change handlers.
  void runHandler(const std::function<void()>& handler);

  // Starts a run of `handler` on a worker thread (see above). Does nothing
  // while a run lasts.
  void startRun(std::function<void()> handler);

  // True from startRun until the run has ended and the window has taken
  // back its controls and shown the run's message, if any.
  bool running() const { return running_; }

  // Replaces the message box that shows an error's text (for tests).
  void setErrorPresenter(std::function<void(const std::string& text)> presenter) {
    errorPresenter_ = std::move(presenter);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void createControls();
  void setInputsEnabled(bool enabled);
  void requestCancel();
  void showProgress();
  void finishRun();

  shell::FormDescription form_;
  std::string decimalSeparator_;
  std::unique_ptr<WindowCanvas> windowCanvas_;
  platform::FanOutCanvas canvas_;
  shell::RunProgress progress_;
  ProgressStrip* strip_ = nullptr;
  std::vector<QWidget*> inputs_;  // the edit fields and buttons
  std::function<void(const std::string&)> errorPresenter_;

  // The GUI thread's view of the run.
  bool running_ = false;
  bool closeAfterRun_ = false;
  QPointer<QWidget> focusBeforeRun_;
  QTimer repaintTimer_;
  QTimer progressTimer_;

  // Shared with the worker: set by the canvas after each drawing, taken by
  // the repaint timer.
  std::atomic<bool> drawnSinceRepaint_{false};
  // Written by the worker before it posts the run's end, read after join.
  shell::RunOutcome outcome_;
  std::thread worker_;
};

}  // namespace desktop
