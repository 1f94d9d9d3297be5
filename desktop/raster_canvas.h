// The canvas of the window and of the PNG output: QPainter on a QImage of
// the window's client size.
//
// - clear fills the image with the background colour (the window's Refresh).
// - Lines are 1 pixel wide, not antialiased, and like the classic LineTo
//   they leave out their end point, which the next line starts on.
// - Texts use the font family (Liberation Sans, close to the classic sans
//   serif), not antialiased, at round(points * 96 / 72) pixels: 8 points
//   are 11 pixels, 14 points 19. A text stands with its upper left corner at the
//   given point and, as on the classic canvas with its solid brush, on a
//   box of the background colour.
// - An ellipse fills its bounding box x1..x2-1, y1..y2-1 (right and bottom
//   edge excluded) with the background colour and outlines it with the pen.
//
// Needs a QGuiApplication for its fonts.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include "desktop/picture_canvas.h"

namespace desktop {

inline constexpr const char* kCanvasFontFamily = "Liberation Sans";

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
  QColor background() const { return background_; }
  bool savePng(const QString& path) const;
  // The image as PNG bytes.
  bool encode(std::string& bytes) const override;

  // The pixel height of a font of `points` points at 96 pixels per inch.
  static int pixelSize(int points);

 private:
  QImage image_;
  QColor background_;
  QString fontFamily_;
  QColor penColor_{Qt::black};
  QColor fontColor_{Qt::black};
  int fontPoints_ = 8;
  QPoint position_;
};

}  // namespace desktop
