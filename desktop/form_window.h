// The main window of a program, built from its ProgramDescription.
//
// From top to bottom: a menu bar, the client area of the form, and a strip
// that shows a run's progress (with "Abbrechen") while it lasts and the
// result line otherwise. The result line wraps onto as many rows as its
// text needs; the window grows by them rather than shrink the drawing.
//
// The client area (form_client.h) shows the form scaled to the window's
// size, the aspect kept: the drawing is painted from the canvas's retained
// operations through the form's transform at the screen's device pixel
// ratio, and the controls stand at their form rectangles through the same
// transform. The window opens at the form's size where the screen has room
// for it (else as large as fits), at the form's position, and shrinks no
// further than kMinimumFormScale of it. The canvas's clear erases the
// drawing to the form's ground, as the classic window's Refresh did. The
// form's colours are fixed (form_colours.h), whatever the desktop's palette.
//
// A click handler runs on a worker thread, so that the window keeps
// repainting, moving and resizing during a long run, and shows the drawing
// as it grows (repainted at most every 30 ms). While the run lasts the edit
// fields, buttons and menu commands are disabled (all but "Beenden"): no
// edit, click or command is taken, and runs never overlap. Until the run
// clears the canvas, the previous drawing lies under a veil (form_client.h).
// Escape or "Abbrechen" asks the run to stop at its next event or test;
// closing the window ("Beenden" too) asks first whether to stop the run,
// and then closes it once the run has ended. A stopped run keeps what it
// drew and shows no message. An exception that ends a handler is shown in a
// message box with platform::messageBoxText (see shell/run_guard.h) after
// the run has ended, for a file error with the file and its folder; the
// window then waits for the next input. Change handlers run on the GUI
// thread at once.
//
// Keyboard: the first edit field has the focus at start; Enter in an edit
// field presses the button; Enter or Space presses a focused button; every
// menu command has a mnemonic.
//
// The menus (window_menus.h): open a data file (also by dropping it onto the
// window), choose the working folder, save or copy the picture (the drawing
// with the result line in a strip beneath it, picture_strip.h), export the
// results, quit; the view options, each redrawing the last results at once
// where the program can; the guide in a window of its own (help_window.h)
// and "Über ...". A program that reads a data file names it in the window's
// title; the result line shows its folder.
//
// The user's settings (QSettings of the application) keep the window's
// geometry, the view options, the texts of the edit fields marked
// `remember`, and the last folder (the working folder, or the folder of the
// last data file opened); they are written when the window closes.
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
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/form_client.h"
#include "desktop/help_window.h"
#include "desktop/progress_strip.h"
#include "desktop/result_line.h"
#include "desktop/window_canvas.h"
#include "desktop/window_dialogs.h"
#include "desktop/window_menus.h"
#include "platform/canvas.h"
#include "platform/user_error.h"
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
  // The client area's drawing as it is now, at the form's size.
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
  // The client area, its controls as children.
  FormClient* client() const { return client_; }
  QMenuBar* menuBar() const { return menuBar_; }
  const WindowActions& actions() const { return actions_; }
  const ResultLine& resultLine() const { return *resultLine_; }
  ProgressStrip* progressStrip() const { return strip_; }
  // The guide's window, once "Anleitung" has opened it.
  HelpWindow* helpWindow() const { return help_; }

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
  // Replaces the file dialogs, the "Über ..." box and the question before
  // closing during a run (for tests).
  void setDialogs(WindowDialogs dialogs) { dialogs_ = std::move(dialogs); }

  // The data file's new path, as "Öffnen...", a drop and the command line
  // take it. A file that looks like a table (or whose last run failed with
  // a hint) is shown in the import dialog first; cancelled, the file is not
  // opened.
  void openDataFile(const QString& path);
  // The working folder's new path, as "Ordner wählen..." takes it.
  void changeFolder(const QString& folder);
  // The picture as "Bild speichern unter..." and "Bild kopieren" make it:
  // the drawing with the result line beneath it.
  QImage picture() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  void connectActions();
  void restoreSettings();
  void saveSettings() const;
  void openAtFormSize();
  int bottomHeight(int width) const;
  void layOut();
  void showResult(const QString& text);
  void setInputsEnabled(bool enabled);
  void requestCancel();
  void showProgress();
  void finishRun();
  void pressButton();
  void showDataFile();
  void redrawResults();
  QString errorText(const std::string& message,
                    const std::optional<platform::ErrorDetail>& detail) const;

  void chooseDataFile();
  void chooseFolder();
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
  std::unique_ptr<PreviousDrawingWatch> previousWatch_;
  platform::FanOutCanvas canvas_;
  shell::RunProgress progress_;
  QMenuBar* menuBar_ = nullptr;
  FormClient* client_ = nullptr;
  ProgressStrip* strip_ = nullptr;
  ResultLine* resultLine_ = nullptr;
  QPointer<HelpWindow> help_;
  WindowActions actions_;
  std::vector<QWidget*> inputs_;  // the edit fields and buttons
  QWidget* button_ = nullptr;     // the button that Enter presses
  QWidget* firstField_ = nullptr;
  std::function<void(const std::string&)> errorPresenter_;
  WindowDialogs dialogs_;
  // The data file whose last run failed with a hint on how to read it: it
  // opens in the import dialog whatever it looks like.
  std::string hintedFile_;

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
