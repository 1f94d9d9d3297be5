#include "desktop/progress_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "shell/progress_text.h"

namespace desktop {

namespace {
constexpr int kBarWidth = 200;
}  // namespace

ProgressStrip::ProgressStrip(QWidget* parent, std::function<void()> cancel)
    : QWidget(parent),
      bar_(new QProgressBar(this)),
      label_(new QLabel(this)),
      cancel_(new QPushButton("Ab&brechen", this)) {
  bar_->setObjectName("ProgressBar");
  bar_->setFixedWidth(kBarWidth);
  // The label carries the percentage next to the steps and the time left.
  bar_->setTextVisible(false);
  label_->setObjectName("ProgressLabel");
  cancel_->setObjectName("CancelButton");
  cancel_->setToolTip("Die Berechnung anhalten (Esc)");
  connect(cancel_, &QPushButton::clicked, this, [cancel = std::move(cancel)] { cancel(); });
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 2, 8, 2);
  layout->addWidget(bar_);
  layout->addWidget(label_, 1);
  layout->addWidget(cancel_);
}

void ProgressStrip::display(const shell::ProgressSnapshot& snapshot) {
  const int permille = shell::progressPermille(snapshot);
  if (permille < 0) {
    bar_->setRange(0, 0);  // a phase of unknown length: the bar runs to and fro
  } else {
    bar_->setRange(0, 1000);
    bar_->setValue(permille);
  }
  const QString text = QString::fromStdString(shell::progressLabel(snapshot));
  if (label_->text() != text) label_->setText(text);
}

}  // namespace desktop
