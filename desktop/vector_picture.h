// The drawing as vector graphics, for the SVG and PDF outputs: a canvas
// that keeps the operations since the last clear (what the window shows)
// and paints them, by the same rules as the raster canvas
// (canvas_painting.h), into an SVG 1.1 document or a one-page PDF of the
// client size. One pixel of the window is one unit of the picture: the SVG
// at 96 per inch, the PDF page one point (692 x 362 pixels: 692 x 362 pt).
//
// Needs a QGuiApplication for its fonts.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <string>
#include <vector>

#include "desktop/canvas_painting.h"
#include "desktop/picture_canvas.h"

namespace desktop {

class VectorPicture : public PictureCanvas {
 public:
  enum class Format { svg, pdf };

  VectorPicture(QSize size, QColor background, QString fontFamily = kCanvasFontFamily,
                Format format = Format::svg);

  void clear() override;
  void setPenColor(platform::Rgb color) override;
  void setFontSize(int points) override;
  void setFontColor(platform::Rgb color) override;
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void textOut(int x, int y, std::string_view text) override;
  void ellipse(int x1, int y1, int x2, int y2) override;

  // The file contents; empty when the picture cannot be made.
  QByteArray svgBytes(const QString& title) const;
  QByteArray pdfBytes(const QString& title) const;
  // The file in the picture's format, for the --svg and --pdf outputs.
  bool encode(std::string& bytes) const override;

 private:
  enum class Kind { penColor, fontSize, fontColor, moveTo, lineTo, text, ellipse };
  struct Operation {
    Kind kind;
    int a = 0, b = 0, c = 0, d = 0;  // coordinates, or a colour's r g b, or a size
    std::string text;
  };
  void keep(Kind kind, int a, int b = 0, int c = 0, int d = 0);
  void paint(QPainter& painter) const;

  QSize size_;
  Format format_;
  // The state at the last clear, from which the kept operations go on.
  PaintState start_;
  PaintState current_;
  std::vector<Operation> operations_;
};

}  // namespace desktop
