/*
 * Shows a run's result text on the left and the data file's location on the right. location_ keeps
 * the full location text, and each change of location or width cuts it anew for the label, so
 * widening the window brings back what was cut. heightForWidth repeats the division of the width
 * to find how many rows the result needs.
 */
#include "desktop/result_line.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

namespace desktop {

namespace {
// The location takes at most this share of the line; the result the rest.
constexpr double kLocationShare = 0.4;
constexpr int kMarginX = 8;
constexpr int kMarginY = 3;
constexpr int kSpacing = 12;
}  // namespace

QString displayFolder(const QString& folder) {
  const QString home = QDir::homePath();
  const QString clean = QDir::cleanPath(folder);
  if (clean == home) return "~";
  // The added slash keeps siblings apart: with the home "/home/user", "/home/user/data" becomes
  // "~/data" but "/home/user2" stays whole.
  if (home != "/" && clean.startsWith(home + "/"))
    return QDir::toNativeSeparators("~" + clean.mid(home.size()));
  return QDir::toNativeSeparators(clean);
}

ResultLine::ResultLine(QWidget* parent)
    : QWidget(parent), result_(new QLabel(this)), locationLabel_(new QLabel(this)) {
  result_->setObjectName("ResultText");
  result_->setWordWrap(true);
  result_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  result_->setTextFormat(Qt::PlainText);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  locationLabel_->setObjectName("ResultLocation");
  locationLabel_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  locationLabel_->setTextFormat(Qt::PlainText);
  locationLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kMarginX, kMarginY, kMarginX, kMarginY);
  layout->setSpacing(kSpacing);
  layout->addWidget(result_, 1);
  layout->addWidget(locationLabel_, 0, Qt::AlignTop);
}

void ResultLine::setResult(const QString& text) {
  result_->setText(text);
}

QString ResultLine::result() const {
  return result_->text();
}

void ResultLine::setLocation(const QString& fileName, const QString& folder) {
  location_ = fileName + " in " + displayFolder(folder);
  // The tooltip gives the folder without the "~" and without cutting.
  locationLabel_->setToolTip(fileName + " in " + QDir::toNativeSeparators(folder));
  fitLocation(width());
}

int ResultLine::heightForWidth(int width) const {
  const int location = std::min(locationLabel_->fontMetrics().horizontalAdvance(location_),
                                static_cast<int>(width * kLocationShare));
  // At width 700 a location of 300 pixels is capped at 280, which leaves 700 - 16 - 280 - 12 = 392
  // for the result. The lower bound of 1 keeps the width positive in a very narrow window.
  const int text = std::max(1, width - 2 * kMarginX - location - kSpacing);
  // An empty result still takes the height of one text row.
  const int rows = std::max(result_->heightForWidth(text), result_->fontMetrics().height());
  return 2 * kMarginY + rows;
}

void ResultLine::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitLocation(width());
}

void ResultLine::fitLocation(int width) {
  const int room = static_cast<int>(width * kLocationShare);
  // Cutting in the middle keeps the start of the file name and the end of the folder readable.
  locationLabel_->setText(
      locationLabel_->fontMetrics().elidedText(location_, Qt::ElideMiddle, room));
  locationLabel_->setFixedWidth(
      std::min(room, locationLabel_->fontMetrics().horizontalAdvance(location_) + 2));
}

}  // namespace desktop
