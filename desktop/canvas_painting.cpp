#include "desktop/canvas_painting.h"

#include <QFont>
#include <QFontMetrics>
#include <QPen>
#include <cmath>

namespace desktop {

QColor toColor(platform::Rgb color) {
  return QColor(color.r, color.g, color.b);
}

int pixelSize(int points) {
  return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

namespace {
QFont canvasFont(const QString& family, int points) {
  QFont font(family);
  font.setPixelSize(pixelSize(points));
  // Whole pixels in the text's colour, as the classic bitmap font drew.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}
}  // namespace

platform::TextMetrics canvasTextMetrics(const QString& fontFamily) {
  return {.width =
              [fontFamily](std::string_view text, int points) {
                const QFontMetrics metrics(canvasFont(fontFamily, points));
                return metrics.horizontalAdvance(
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
              },
          .lineHeight =
              [fontFamily](int points) {
                return QFontMetrics(canvasFont(fontFamily, points)).height();
              }};
}

void paintClear(QPainter& painter, const PaintState& state, QRect area) {
  painter.fillRect(area, state.background);
}

// One pixel of the drawing wide: at its own size or larger, scaled with
// it; smaller, one pixel of the device, so a line never fades or breaks.
QPen linePen(const QPainter& painter, const QColor& colour) {
  QPen pen(colour, 1, Qt::SolidLine, Qt::FlatCap);
  if (painter.deviceTransform().m11() < 1) pen.setCosmetic(true);
  return pen;
}

void paintLine(QPainter& painter, PaintState& state, int x, int y) {
  // A flat cap leaves out the last pixel of a thin aliased line.
  painter.setPen(linePen(painter, state.penColor));
  painter.setBrush(Qt::NoBrush);
  painter.drawLine(state.position, QPoint(x, y));
  state.position = QPoint(x, y);
}

void paintText(QPainter& painter, const PaintState& state, int x, int y, std::string_view text) {
  const QFont font = canvasFont(state.fontFamily, state.fontPoints);
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(state.fontColor);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(state.background);
  painter.drawText(QPoint(x, y + metrics.ascent()),
                   QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  painter.setBackgroundMode(Qt::TransparentMode);
}

void paintEllipse(QPainter& painter, const PaintState& state, int x1, int y1, int x2, int y2) {
  QPen pen = linePen(painter, state.penColor);
  pen.setCapStyle(Qt::SquareCap);
  painter.setPen(pen);
  painter.setBrush(state.background);
  // A 1-pixel outline covers width + 1 columns of its rectangle.
  painter.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

}  // namespace desktop
