#include "desktop/result_line.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>

namespace desktop {

namespace {
// The location takes at most this share of the line; the result the rest.
constexpr double kLocationShare = 0.4;
}  // namespace

ResultLine::ResultLine(QWidget* parent)
    : QWidget(parent), result_(new QLabel(this)), locationLabel_(new QLabel(this)) {
  result_->setObjectName("ResultText");
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  locationLabel_->setObjectName("ResultLocation");
  locationLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  locationLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 3, 8, 3);
  layout->addWidget(result_, 1);
  layout->addWidget(locationLabel_);
}

void ResultLine::setResult(const QString& text) {
  result_->setText(text);
  result_->setToolTip(text);
}

QString ResultLine::result() const {
  return result_->text();
}

void ResultLine::setLocation(const QString& fileName, const QString& folder) {
  location_ = fileName + " in " + QDir::toNativeSeparators(folder);
  locationLabel_->setToolTip(location_);
  fitLocation();
}

void ResultLine::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitLocation();
}

void ResultLine::fitLocation() {
  const int width = static_cast<int>(this->width() * kLocationShare);
  locationLabel_->setText(
      locationLabel_->fontMetrics().elidedText(location_, Qt::ElideMiddle, width));
}

}  // namespace desktop
