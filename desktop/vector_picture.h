// The drawing as vector graphics, for the SVG and PDF outputs: a canvas
// that keeps the operations since the last clear (what the window shows)
// and paints them, by the same rules as the raster canvas
// (canvas_painting.h), into an SVG 1.1 document or a one-page PDF of the
// client size, with the result line in a strip beneath it
// (picture_strip.h). One pixel of the window is one unit of the picture:
// the SVG at 96 per inch, the PDF page one point (692 x 362 pixels:
// 692 x 362 pt, and the strip's rows).
//
// The window also paints its view from these operations, scaled to its
// size: paintNew paints what came since its last call, so a growing
// drawing costs only its new operations.
//
// Needs a QGuiApplication for its fonts.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <cstdint>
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

  // The file contents, the drawing and beneath it the strip with
  // `resultLine` (none for an empty text); empty when the picture cannot be
  // made.
  QByteArray svgBytes(const QString& title, const QString& resultLine = {}) const;
  QByteArray pdfBytes(const QString& title, const QString& resultLine = {}) const;
  // The file in the picture's format, for the --svg and --pdf outputs.
  bool encode(std::string& bytes, const QString& resultLine) const override;

  // Where painting the operations bit by bit has got to.
  struct Replay {
    std::uint64_t drawing = 0;  // the clear it started from (0: none yet)
    std::size_t next = 0;       // the first operation not painted
    PaintState state;           // what the painted ones left
  };
  // Paints the operations that `replay` has not painted yet and advances
  // it; after a clear (or for a new replay) the cleared area first, then
  // every operation since. The painter's transform places the drawing.
  void paintNew(QPainter& painter, Replay& replay) const;
  // True when paintNew would paint nothing.
  bool painted(const Replay& replay) const {
    return replay.drawing == drawing_ && replay.next == operations_.size();
  }
  QSize size() const { return size_; }

 private:
  enum class Kind { penColor, fontSize, fontColor, moveTo, lineTo, text, ellipse };
  struct Operation {
    Kind kind;
    int a = 0, b = 0, c = 0, d = 0;  // coordinates, or a colour's r g b, or a size
    std::string text;
  };
  void keep(Kind kind, int a, int b = 0, int c = 0, int d = 0);
  void paint(QPainter& painter, const QString& resultLine) const;
  void apply(QPainter& painter, PaintState& state, const Operation& op) const;

  QSize size_;
  Format format_;
  // The state at the last clear, from which the kept operations go on.
  PaintState start_;
  PaintState current_;
  std::vector<Operation> operations_;
  std::uint64_t drawing_ = 1;  // counts the clears
};

}  // namespace desktop
