// The main window of a program, built from its ProgramDescription.
//
// From top to bottom: a menu bar, the client area of the form, and a strip
// that shows a run's progress while it lasts and the result line
// otherwise. The client area keeps the form's size and every coordinate of
// its controls and drawing; the window is taller than its form by the menu
// bar and the strip.
//
// The client area shows a retained image that the window's canvas draws
// into, so covering or moving the window never loses the drawing; the
// canvas's clear erases it to the background colour, as the classic
// window's Refresh did. The controls are child widgets on top of it. The
// same drawing is also recorded as vector graphics, for saving it as SVG
// or PDF.
//
// A click handler runs on a worker thread, so that the window keeps
// repainting, moving and resizing during a long run, and shows the drawing
// as it grows (repainted at most every 30 ms). While the run lasts the edit
// fields, buttons and menu commands are disabled (all but "Beenden"): no
// edit, click or command is taken, and runs never overlap. Until the run
// clears the canvas, the previous drawing lies under a veil (form_client.h).
// Escape asks the run to stop at its next event or test; closing the window
// ("Beenden" too) does the same and closes it once the run has ended. A
// stopped run keeps what it drew and shows no message. An exception that
// ends a handler is shown in a message box with platform::messageBoxText
// (see shell/run_guard.h) after the run has ended; the window then waits
// for the next input. Change handlers run on the GUI thread at once. Enter
// in an edit field presses the button.
//
// The menus (window_menus.h): open a data file (also by dropping it onto the
// window), save or copy the picture, export the results, quit; the view
// options; the guide and "Über ...". A program that reads a data file
// names it in the window's title; the result line shows its folder.
//
// A program's main (program_main.h does this):
//   QApplication app(argc, argv);
//   FormWindow window(program);    // handlers bound to the program's state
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

#include "desktop/form_client.h"
#include "desktop/progress_strip.h"
#include "desktop/result_line.h"
#include "desktop/vector_picture.h"
#include "desktop/window_canvas.h"
#include "desktop/window_dialogs.h"
#include "desktop/window_menus.h"
#include "platform/canvas.h"
#include "shell/program_description.h"
#include "shell/run_guard.h"
#include "shell/run_progress.h"

class QMenuBar;

namespace desktop {

class FormWindow : public QWidget {
 public:
  explicit FormWindow(shell::ProgramDescription program, QWidget* parent = nullptr);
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
  // The client area, its controls as children, at the form's size.
  QWidget* client() const { return client_; }
  QMenuBar* menuBar() const { return menuBar_; }
  const WindowActions& actions() const { return actions_; }
  const ResultLine& resultLine() const { return *resultLine_; }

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
  // Replaces the file dialogs, the "Über ..." box and the desktop's opening
  // of the guide (for tests).
  void setDialogs(WindowDialogs dialogs) { dialogs_ = std::move(dialogs); }

  // The data file's new path, as "Öffnen..." and a drop take it.
  void openDataFile(const QString& path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  void connectActions();
  void setInputsEnabled(bool enabled);
  void requestCancel();
  void showProgress();
  void finishRun();
  void pressButton();
  void showDataFile();

  void chooseDataFile();
  void savePictureAs();
  void copyPictureToClipboard();
  void exportResults();
  void showGuide();
  void showAbout();

  shell::ProgramDescription program_;
  shell::FormDescription form_;
  std::string decimalSeparator_;
  platform::TextMetrics textMetrics_;  // of the canvas's font
  std::unique_ptr<WindowCanvas> windowCanvas_;
  std::unique_ptr<VectorPicture> vectorPicture_;
  std::unique_ptr<PreviousDrawingWatch> previousWatch_;
  platform::FanOutCanvas canvas_;
  shell::RunProgress progress_;
  QMenuBar* menuBar_ = nullptr;
  FormClient* client_ = nullptr;
  ProgressStrip* strip_ = nullptr;
  ResultLine* resultLine_ = nullptr;
  WindowActions actions_;
  std::vector<QWidget*> inputs_;  // the edit fields and buttons
  QWidget* button_ = nullptr;     // the button that Enter presses
  std::function<void(const std::string&)> errorPresenter_;
  WindowDialogs dialogs_;

  // The GUI thread's view of the run.
  bool running_ = false;
  bool runEnded_ = false;  // a run has ended since the window opened: there are results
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
