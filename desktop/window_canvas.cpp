#include "desktop/window_canvas.h"

namespace desktop {

WindowCanvas::WindowCanvas(QSize size, QColor background, QString fontFamily,
                           std::function<void()> drawn)
    : raster_(size, background, std::move(fontFamily)),
      background_(std::move(background)),
      drawn_(std::move(drawn)) {}

template <typename Operation>
void WindowCanvas::draw(Operation&& operation) {
  {
    const std::lock_guard lock(mutex_);
    operation(raster_);
  }
  if (drawn_) drawn_();
}

void WindowCanvas::clear() {
  draw([](RasterCanvas& c) { c.clear(); });
}

void WindowCanvas::setPenColor(platform::Rgb color) {
  const std::lock_guard lock(mutex_);
  raster_.setPenColor(color);
}

void WindowCanvas::setFontSize(int points) {
  const std::lock_guard lock(mutex_);
  raster_.setFontSize(points);
}

void WindowCanvas::setFontColor(platform::Rgb color) {
  const std::lock_guard lock(mutex_);
  raster_.setFontColor(color);
}

void WindowCanvas::moveTo(int x, int y) {
  const std::lock_guard lock(mutex_);
  raster_.moveTo(x, y);
}

void WindowCanvas::lineTo(int x, int y) {
  draw([x, y](RasterCanvas& c) { c.lineTo(x, y); });
}

void WindowCanvas::textOut(int x, int y, std::string_view text) {
  draw([x, y, text](RasterCanvas& c) { c.textOut(x, y, text); });
}

void WindowCanvas::ellipse(int x1, int y1, int x2, int y2) {
  draw([=](RasterCanvas& c) { c.ellipse(x1, y1, x2, y2); });
}

QImage WindowCanvas::image() const {
  const std::lock_guard lock(mutex_);
  return raster_.image();
}

void WindowCanvas::paintOn(QPainter& painter, QPoint at) const {
  const std::lock_guard lock(mutex_);
  painter.drawImage(at, raster_.image());
}

}  // namespace desktop
