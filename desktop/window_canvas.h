// The window's canvas, made safe to draw on from the run's worker thread
// while the GUI thread paints the window from the same drawing: every
// operation and every read holds one mutex. It keeps the drawing twice: as
// the raster image of the client's size (the PNG and the copied picture,
// the same pixels as the headless --png), and as the operations since the
// last clear (the SVG and PDF, and the window's view at any size). After an
// operation that changed the drawing, `drawn` is called (on the drawing
// thread), so that the window can schedule a repaint.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <functional>
#include <mutex>

#include "desktop/raster_canvas.h"
#include "desktop/vector_picture.h"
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

  // A copy of the raster drawing as it is now. QImage shares the pixels
  // until the next operation, which then copies them, so taking it is cheap.
  QImage image() const;
  // A copy of the operations as they are now.
  VectorPicture picture() const;
  // Paints what `replay` has not painted yet (VectorPicture::paintNew).
  void paintNew(QPainter& painter, VectorPicture::Replay& replay) const;
  bool painted(const VectorPicture::Replay& replay) const;
  QSize size() const { return size_; }
  QColor background() const { return background_; }

 private:
  template <typename Operation>
  void draw(Operation&& operation);

  mutable std::mutex mutex_;
  RasterCanvas raster_;
  VectorPicture vector_;
  const QSize size_;
  const QColor background_;
  const std::function<void()> drawn_;
};

}  // namespace desktop
