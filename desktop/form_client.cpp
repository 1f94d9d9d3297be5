#include "desktop/form_client.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace desktop {

namespace {
// How much of the background covers a previous run's drawing: enough to
// see at once that it is not current, little enough to still read it.
constexpr int kVeilAlpha = 170;
}  // namespace

FormView FormView::fitting(QSize form, QSize area) {
  if (form.isEmpty() || area.isEmpty()) return {};
  const double scale = std::min(static_cast<double>(area.width()) / form.width(),
                                static_cast<double>(area.height()) / form.height());
  const auto margin = [scale](int room, int length) {
    return static_cast<int>(std::floor((room - scale * length) / 2));
  };
  return {scale, QPoint(margin(area.width(), form.width()), margin(area.height(), form.height()))};
}

// A line of the form along y covers the pixel row y, [y, y + 1): scaled by
// S device pixels to a form pixel, it must cover [y S, (y + 1) S), centred
// on (y + 1/2) S, where the painter centres a line drawn at
// y S + (S - 1) / 2 of width S. At the form's size on a screen of ratio 1
// the shift is 0 and the view is the raster image pixel for pixel.
QTransform FormView::transform(double devicePixelRatio) const {
  const double shift = (scale * devicePixelRatio - 1) / (2 * devicePixelRatio);
  return QTransform::fromTranslate(offset.x() + shift, offset.y() + shift).scale(scale, scale);
}

QRect FormView::map(const QRect& formRect) const {
  const auto at = [this](int form, int shift) {
    return static_cast<int>(std::lround(form * scale)) + shift;
  };
  const int left = at(formRect.left(), offset.x());
  const int top = at(formRect.top(), offset.y());
  return QRect(left, top, at(formRect.left() + formRect.width(), offset.x()) - left,
               at(formRect.top() + formRect.height(), offset.y()) - top);
}

FormClient::FormClient(const WindowCanvas& canvas, QWidget* parent)
    : QWidget(parent), canvas_(canvas) {
  setObjectName("Client");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FormClient::place(QWidget* control, QRect formRect, int fontPixelHeight, Growth growth) {
  placed_.push_back({control, formRect, fontPixelHeight, growth});
  layOut(placed_.back(), view());
}

void FormClient::layOut(const Placed& placed, const FormView& view) {
  if (!placed.control) return;
  QWidget& control = *placed.control;
  QFont font = control.font();
  font.setPixelSize(
      std::max(1, static_cast<int>(std::lround(placed.fontPixelHeight * view.scale))));
  control.setFont(font);
  QRect area = view.map(placed.formRect);
  // Labels size themselves to their caption, as the classic labels did.
  if (placed.growth == Growth::right)
    area.setWidth(std::max(area.width(), control.sizeHint().width()));
  if (placed.growth == Growth::down)
    area.setHeight(std::max(area.height(), control.heightForWidth(area.width())));
  control.setGeometry(area);
}

void FormClient::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const FormView now = view();
  for (const Placed& placed : placed_) layOut(placed, now);
}

void FormClient::paintEvent(QPaintEvent* event) {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels(static_cast<int>(std::ceil(width() * ratio)),
                     static_cast<int>(std::ceil(height() * ratio)));
  if (view_.size() != pixels || view_.devicePixelRatio() != ratio) {
    view_ = QImage(pixels, QImage::Format_RGB32);
    view_.setDevicePixelRatio(ratio);
    view_.fill(canvas_.background());
    replay_ = {};
  }
  if (!canvas_.painted(replay_)) {
    QPainter painter(&view_);
    painter.setTransform(view().transform(ratio));
    // Nothing of the drawing reaches beyond the form, as nothing reached
    // beyond the classic window's client area.
    painter.setClipRect(QRect(QPoint(0, 0), canvas_.size()));
    canvas_.paintNew(painter, replay_);
  }
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), view_);
  if (drawingIsPrevious()) {
    QColor veil = canvas_.background();
    veil.setAlpha(kVeilAlpha);
    painter.fillRect(event->rect(), veil);
  }
}

}  // namespace desktop
