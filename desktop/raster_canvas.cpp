#include "desktop/raster_canvas.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace desktop {

namespace {
QColor toColor(platform::Rgb c) {
  return QColor(c.r, c.g, c.b);
}
}  // namespace

RasterCanvas::RasterCanvas(QSize size, QColor background, QString fontFamily)
    : image_(size, QImage::Format_RGB32),
      background_(std::move(background)),
      fontFamily_(std::move(fontFamily)) {
  image_.fill(background_);
}

int RasterCanvas::pixelSize(int points) {
  return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

void RasterCanvas::clear() {
  image_.fill(background_);
}

void RasterCanvas::setPenColor(platform::Rgb color) {
  penColor_ = toColor(color);
}

void RasterCanvas::setFontSize(int points) {
  fontPoints_ = points;
}

void RasterCanvas::setFontColor(platform::Rgb color) {
  fontColor_ = toColor(color);
}

void RasterCanvas::moveTo(int x, int y) {
  position_ = QPoint(x, y);
}

void RasterCanvas::lineTo(int x, int y) {
  QPainter painter(&image_);
  // A flat cap leaves out the last pixel of a thin aliased line.
  QPen pen(penColor_, 1, Qt::SolidLine, Qt::FlatCap);
  painter.setPen(pen);
  painter.drawLine(position_, QPoint(x, y));
  position_ = QPoint(x, y);
}

void RasterCanvas::textOut(int x, int y, std::string_view text) {
  QFont font(fontFamily_);
  font.setPixelSize(pixelSize(fontPoints_));
  // Whole pixels in the text's colour, as the classic bitmap font drew.
  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(font);
  QPainter painter(&image_);
  painter.setFont(font);
  painter.setPen(fontColor_);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(background_);
  painter.drawText(QPoint(x, y + metrics.ascent()),
                   QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void RasterCanvas::ellipse(int x1, int y1, int x2, int y2) {
  QPainter painter(&image_);
  painter.setPen(QPen(penColor_, 1));
  painter.setBrush(background_);
  // A 1-pixel outline covers width + 1 columns of its rectangle.
  painter.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

bool RasterCanvas::savePng(const QString& path) const {
  return image_.save(path, "PNG");
}

bool RasterCanvas::encode(std::string& bytes) const {
  QByteArray data;
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::WriteOnly) || !image_.save(&buffer, "PNG")) return false;
  bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
  return true;
}

}  // namespace desktop
