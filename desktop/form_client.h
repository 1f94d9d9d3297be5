// The window's client area: the drawing of the window's canvas, with the
// form's controls as child widgets on top of it.
//
// The form keeps its coordinates; the client area shows it scaled to its
// own size by one factor in both directions (the aspect kept) and centred,
// the ground's colour around it. The drawing is painted from the canvas's
// operations through that transform at the screen's device pixel ratio, so
// it is as sharp at twice the size (or on a HiDPI screen) as at the form's;
// the controls stand at their form rectangles mapped by the same transform,
// with their fonts scaled alike, so they keep their places on the drawing.
// At the form's own size the view is the raster image pixel for pixel.
//
// A drawing that a run has not yet replaced can be marked as the previous
// run's: it is then shown under a veil of the background colour, so that
// new settings in the fields are never seen beside an old result as if it
// were theirs. The next clear of the canvas, the run's own refresh, lifts
// the veil; PreviousDrawingWatch tells the client of it from the run's
// thread.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTransform>
#include <QWidget>
#include <atomic>
#include <vector>

#include "desktop/window_canvas.h"
#include "platform/canvas.h"

namespace desktop {

// The smallest share of the form's size the client area may shrink to:
// below it the drawing's texts would no longer be read.
inline constexpr double kMinimumFormScale = 0.6;

// How the form's coordinates map onto an area: scaled by `scale`, moved by
// whole pixels to the area's middle.
struct FormView {
  double scale = 1;
  QPoint offset;

  static FormView fitting(QSize form, QSize area);
  // Where the painter draws the form's operations: form pixel (x, y) onto
  // the area's [x s, (x + 1) s) x [y s, (y + 1) s), moved by the offset, on
  // a device of that pixel ratio.
  QTransform transform(double devicePixelRatio = 1) const;
  // A form rectangle in the area's coordinates, rounded to whole pixels.
  QRect map(const QRect& formRect) const;
};

class FormClient : public QWidget {
 public:
  FormClient(const WindowCanvas& canvas, QWidget* parent);

  // How a control takes its size: as given, or growing to the right (a
  // label without word wrap, to its caption) or downwards (a wrapped label).
  enum class Growth { none, right, down };
  // Places `control` (a child) at `formRect`, with a font of
  // `fontPixelHeight` pixels at the form's size, whenever the view changes.
  void place(QWidget* control, QRect formRect, int fontPixelHeight, Growth growth);

  FormView view() const { return FormView::fitting(canvas_.size(), size()); }
  QSize sizeHint() const override { return canvas_.size(); }
  QSize minimumSizeHint() const override { return canvas_.size() * kMinimumFormScale; }

  // Thread-safe; the caller schedules the repaint.
  void markDrawingAsPrevious(bool previous) { previous_.store(previous); }
  bool drawingIsPrevious() const { return previous_.load(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Placed {
    QPointer<QWidget> control;
    QRect formRect;
    int fontPixelHeight;
    Growth growth;
  };
  void layOut(const Placed& placed, const FormView& view);

  const WindowCanvas& canvas_;
  std::vector<Placed> placed_;
  std::atomic<bool> previous_{false};
  // The view as painted so far, at the device's pixels; the replay says
  // which operations it holds.
  QImage view_;
  VectorPicture::Replay replay_;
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
