// The window's client area: the retained drawing of the window's canvas,
// with the form's controls as child widgets on top of it.
//
// A drawing that a run has not yet replaced can be marked as the previous
// run's: it is then shown under a veil of the background colour, so that
// new settings in the fields are never seen beside an old result as if it
// were theirs. The next clear of the canvas, the run's own refresh, lifts
// the veil; PreviousDrawingWatch tells the client of it from the run's
// thread.
#pragma once

#include <QWidget>
#include <atomic>

#include "desktop/window_canvas.h"
#include "platform/canvas.h"

namespace desktop {

class FormClient : public QWidget {
 public:
  FormClient(const WindowCanvas& canvas, QWidget* parent);

  // Thread-safe; the caller schedules the repaint.
  void markDrawingAsPrevious(bool previous) { previous_.store(previous); }
  bool drawingIsPrevious() const { return previous_.load(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const WindowCanvas& canvas_;
  std::atomic<bool> previous_{false};
};

// A canvas that only watches for clears: each lifts the client's veil.
class PreviousDrawingWatch : public platform::NullCanvas {
 public:
  explicit PreviousDrawingWatch(FormClient& client) : client_(client) {}

  void clear() override { client_.markDrawingAsPrevious(false); }

 private:
  FormClient& client_;
};

}  // namespace desktop
