// The main window of a program, built from its FormDescription.
//
// The client area shows a retained image that the window's canvas draws
// into, so covering or moving the window never loses the drawing; the
// canvas's clear erases it to the background colour, as the classic
// window's Refresh did. The controls are child widgets on top of it.
//
// Handlers run synchronously, as the classic message loop ran them: while a
// click handler works, no input is handled. What it draws appears at once:
// the canvas repaints the window at most every 30 ms while the handler runs
// (a synchronous repaint that handles no input), and once more at its end.
// An exception that ends a handler is shown in a message box with
// platform::messageBoxText (see run_guard.h); the window then waits for the
// next input.
//
// A program's main:
//   QApplication app(argc, argv);
//   FormWindow window(form);       // form with handlers bound to the program's state
//   window.show();
//   return app.exec();
// A click handler: [&state](FormWindow& w) { button1Click(state, w.canvas(),
//   {.decimalSeparator = w.decimalSeparator(), ...}); }
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/form_description.h"
#include "desktop/raster_canvas.h"

namespace desktop {

class FormWindow : public QWidget {
 public:
  explicit FormWindow(FormDescription form, QWidget* parent = nullptr);

  // The canvas of the client area.
  platform::Canvas& canvas() { return *canvas_; }
  const QImage& image() const { return canvas_->image(); }

  // The user's locale's decimal separator, taken when the window is built.
  const std::string& decimalSeparator() const { return decimalSeparator_; }

  // The control of that designer name, or nullptr.
  QWidget* control(std::string_view name) const;

  // Runs a handler as the message loop does (see above). Public so that a
  // program can raise its own handlers the same way.
  void runHandler(const std::function<void()>& handler);

  // Replaces the message box that shows an error's text (for tests).
  void setErrorPresenter(std::function<void(const std::string& text)> presenter) {
    errorPresenter_ = std::move(presenter);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void createControls();
  void repaintWhileRunning();

  FormDescription form_;
  std::unique_ptr<RasterCanvas> canvas_;
  std::string decimalSeparator_;
  std::function<void(const std::string&)> errorPresenter_;
  QElapsedTimer sinceRepaint_;
};

}  // namespace desktop
