#include "desktop/form_client.h"

#include <QPaintEvent>
#include <QPainter>

namespace desktop {

namespace {
// How much of the background covers a previous run's drawing: enough to
// see at once that it is not current, little enough to still read it.
constexpr int kVeilAlpha = 170;
}  // namespace

FormClient::FormClient(const WindowCanvas& canvas, QWidget* parent)
    : QWidget(parent), canvas_(canvas) {
  setObjectName("Client");
}

void FormClient::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), canvas_.background());
  canvas_.paintOn(painter, QPoint(0, 0));
  if (drawingIsPrevious()) {
    QColor veil = canvas_.background();
    veil.setAlpha(kVeilAlpha);
    painter.fillRect(event->rect(), veil);
  }
}

}  // namespace desktop
