// The window's raster canvas, made safe to draw on from the run's worker
// thread while the GUI thread paints the window from the same image: every
// operation and every read of the image holds one mutex. After an operation
// that changed the image, `drawn` is called (on the drawing thread), so that
// the window can schedule a repaint.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <functional>
#include <mutex>

#include "desktop/raster_canvas.h"
#include "platform/canvas.h"

namespace desktop {

class WindowCanvas : public platform::Canvas {
 public:
  WindowCanvas(QSize size, QColor background, QString fontFamily, std::function<void()> drawn);

  void clear() override;
  void setPenColor(platform::Rgb color) override;
  void setFontSize(int points) override;
  void setFontColor(platform::Rgb color) override;
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void textOut(int x, int y, std::string_view text) override;
  void ellipse(int x1, int y1, int x2, int y2) override;

  // A copy of the drawing as it is now. QImage shares the pixels until the
  // next operation, which then copies them, so taking it is cheap.
  QImage image() const;
  // Draws the image with its upper left corner at `at`.
  void paintOn(QPainter& painter, QPoint at) const;
  QColor background() const { return background_; }

 private:
  template <typename Operation>
  void draw(Operation&& operation);

  mutable std::mutex mutex_;
  RasterCanvas raster_;
  const QColor background_;
  const std::function<void()> drawn_;
};

}  // namespace desktop
