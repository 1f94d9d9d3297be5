// The canvas of the window and of the PNG output: the painting rules of
// canvas_painting.h on a QImage of the window's client size.
//
// Needs a QGuiApplication for its fonts.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include "desktop/canvas_painting.h"
#include "desktop/picture_canvas.h"

namespace desktop {

class RasterCanvas : public PictureCanvas {
 public:
  RasterCanvas(QSize size, QColor background, QString fontFamily = kCanvasFontFamily);

  void clear() override;
  void setPenColor(platform::Rgb color) override;
  void setFontSize(int points) override;
  void setFontColor(platform::Rgb color) override;
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void textOut(int x, int y, std::string_view text) override;
  void ellipse(int x1, int y1, int x2, int y2) override;

  const QImage& image() const { return image_; }
  QColor background() const { return state_.background; }
  bool savePng(const QString& path) const;
  // The image as PNG file contents (empty when it cannot be encoded).
  QByteArray pngBytes() const;
  // The image with the strip of `resultLine` beneath it (picture_strip.h)
  // as PNG bytes, for the --png output.
  bool encode(std::string& bytes, const QString& resultLine) const override;

  static int pixelSize(int points) { return desktop::pixelSize(points); }

 private:
  QImage image_;
  PaintState state_;
};

}  // namespace desktop
