/*
 * Measures and paints the result line beneath a drawing. The height is measured first, the picture
 * is enlarged by it, and the strip is then painted into the added rows. Measuring and painting
 * share the font, margins and text flags; if one side used others, the text could wrap into more
 * rows than the strip has room for.
 */
#include "desktop/picture_strip.h"

#include <QFont>
#include <QFontMetrics>
#include <QPen>

#include "desktop/canvas_painting.h"

namespace desktop {

namespace {

constexpr int kSideMargin = 8;
constexpr int kTopMargin = 5;  // below the rule
constexpr int kBottomMargin = 4;
constexpr int kTextPoints = 8;

// The canvas's font at 8 points, as whole pixels like the drawing's texts.
QFont stripFont() {
  QFont font(kCanvasFontFamily);
  font.setPixelSize(pixelSize(kTextPoints));
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QRect textArea(QRect strip) {
  return strip.adjusted(kSideMargin, kTopMargin, -kSideMargin, -kBottomMargin);
}

}  // namespace

int pictureStripHeight(int width, const QString& resultLine) {
  if (resultLine.isEmpty()) return 0;
  const QFontMetrics metrics(stripFont());
  // The text wraps at the width that textArea later leaves: a 700 pixel picture gives 684. The
  // huge height keeps the rectangle from limiting the number of rows.
  const QRect text =
      metrics.boundingRect(QRect(0, 0, width - 2 * kSideMargin, 1 << 20), kFlags, resultLine);
  return kTopMargin + text.height() + kBottomMargin;
}

void paintPictureStrip(QPainter& painter, QRect area, const QString& resultLine) {
  // The caller's clip, pen and font come back with restore().
  painter.save();
  painter.setClipRect(area);
  painter.fillRect(area, QColor(255, 255, 255));
  painter.setPen(QPen(QColor(160, 160, 160), 1));
  painter.drawLine(area.left(), area.top(), area.right(), area.top());
  painter.setFont(stripFont());
  painter.setPen(QColor(0, 0, 0));
  painter.drawText(textArea(area), kFlags, resultLine);
  painter.restore();
}

QImage withPictureStrip(const QImage& drawing, const QString& resultLine) {
  const int strip = pictureStripHeight(drawing.width(), resultLine);
  if (strip == 0) return drawing;
  // A new QImage starts with undefined pixels; the drawing and the strip's white fill together
  // cover its whole area.
  QImage picture(drawing.width(), drawing.height() + strip, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.drawImage(0, 0, drawing);
  paintPictureStrip(painter, QRect(0, drawing.height(), drawing.width(), strip), resultLine);
  painter.end();
  return picture;
}

}  // namespace desktop
