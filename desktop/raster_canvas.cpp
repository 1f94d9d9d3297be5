/*
 * Draws on an in-memory image. The setters and moveTo only change the paint state; lineTo, textOut
 * and ellipse hand that state to the shared painting functions with a painter that lives for the
 * one call. The image is therefore free of an active painter between calls and can be read or
 * encoded at any point of the drawing.
 */
#include "desktop/raster_canvas.h"

#include <QBuffer>
#include <QPainter>

#include "desktop/picture_strip.h"

namespace desktop {

RasterCanvas::RasterCanvas(QSize size, QColor background, QString fontFamily)
    : image_(size, QImage::Format_RGB32) {
  state_.background = std::move(background);
  state_.fontFamily = std::move(fontFamily);
  // A new QImage has undefined pixels, so it is filled before the first drawing call.
  image_.fill(state_.background);
}

// Resets the pixels only; pen colour, font and position carry over to the next drawing.
void RasterCanvas::clear() {
  image_.fill(state_.background);
}

void RasterCanvas::setPenColor(platform::Rgb color) {
  state_.penColor = toColor(color);
}

void RasterCanvas::setFontSize(int points) {
  state_.fontPoints = points;
}

void RasterCanvas::setFontColor(platform::Rgb color) {
  state_.fontColor = toColor(color);
}

void RasterCanvas::moveTo(int x, int y) {
  state_.position = QPoint(x, y);
}

void RasterCanvas::lineTo(int x, int y) {
  QPainter painter(&image_);
  paintLine(painter, state_, x, y);
}

void RasterCanvas::textOut(int x, int y, std::string_view text) {
  QPainter painter(&image_);
  paintText(painter, state_, x, y, text);
}

void RasterCanvas::ellipse(int x1, int y1, int x2, int y2) {
  QPainter painter(&image_);
  paintEllipse(painter, state_, x1, y1, x2, y2);
}

bool RasterCanvas::savePng(const QString& path) const {
  return image_.save(path, "PNG");
}

// Encodes the bare image, without the strip that encode adds.
QByteArray RasterCanvas::pngBytes() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image_.save(&buffer, "PNG")) return {};
  return bytes;
}

bool RasterCanvas::encode(std::string& bytes, const QString& resultLine) const {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // The strip goes onto a separate picture, so image_ stays unchanged and can be drawn on further.
  // On failure the caller's bytes are left untouched.
  if (!withPictureStrip(image_, resultLine).save(&buffer, "PNG")) return false;
  bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
  return true;
}

}  // namespace desktop
