/*
 * Passes each canvas call to a raster and a vector canvas under one lock, so a reader on another
 * thread finds both at the same operation. Calls that change the picture go through draw(), which
 * also notifies; colours, font size and moveTo change nothing visible and stay silent.
 */
#include "desktop/window_canvas.h"

namespace desktop {

WindowCanvas::WindowCanvas(QSize size, QColor background, QString fontFamily,
                           std::function<void()> drawn)
    : raster_(size, background, fontFamily),
      vector_(size, background, fontFamily),
      size_(size),
      background_(std::move(background)),
      drawn_(std::move(drawn)) {}

template <typename Operation>
void WindowCanvas::draw(Operation&& operation) {
  {
    const std::lock_guard lock(mutex_);
    operation(raster_);
    operation(vector_);
  }
  // Called after the lock is released: the mutex is not recursive, so a callback that read the
  // canvas under it would deadlock. An empty callback is skipped.
  if (drawn_) drawn_();
}

void WindowCanvas::clear() {
  draw([](platform::Canvas& c) { c.clear(); });
}

void WindowCanvas::setPenColor(platform::Rgb color) {
  const std::lock_guard lock(mutex_);
  raster_.setPenColor(color);
  vector_.setPenColor(color);
}

void WindowCanvas::setFontSize(int points) {
  const std::lock_guard lock(mutex_);
  raster_.setFontSize(points);
  vector_.setFontSize(points);
}

void WindowCanvas::setFontColor(platform::Rgb color) {
  const std::lock_guard lock(mutex_);
  raster_.setFontColor(color);
  vector_.setFontColor(color);
}

void WindowCanvas::moveTo(int x, int y) {
  const std::lock_guard lock(mutex_);
  raster_.moveTo(x, y);
  vector_.moveTo(x, y);
}

void WindowCanvas::lineTo(int x, int y) {
  draw([x, y](platform::Canvas& c) { c.lineTo(x, y); });
}

void WindowCanvas::textOut(int x, int y, std::string_view text) {
  // Capturing the view without copying the text is enough, since draw() runs the lambda on both
  // canvases before it returns.
  draw([x, y, text](platform::Canvas& c) { c.textOut(x, y, text); });
}

void WindowCanvas::ellipse(int x1, int y1, int x2, int y2) {
  draw([=](platform::Canvas& c) { c.ellipse(x1, y1, x2, y2); });
}

QImage WindowCanvas::image() const {
  const std::lock_guard lock(mutex_);
  return raster_.image();
}

VectorPicture WindowCanvas::picture() const {
  const std::lock_guard lock(mutex_);
  // The copy is complete before the lock is released; its cost grows with the number of
  // operations, and drawing waits meanwhile.
  return vector_;
}

void WindowCanvas::paintNew(QPainter& painter, VectorPicture::Replay& replay) const {
  const std::lock_guard lock(mutex_);
  vector_.paintNew(painter, replay);
}

bool WindowCanvas::painted(const VectorPicture::Replay& replay) const {
  const std::lock_guard lock(mutex_);
  return vector_.painted(replay);
}

}  // namespace desktop
