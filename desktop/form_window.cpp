#include "desktop/form_window.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <map>

#include "desktop/decimal_separator.h"
#include "desktop/run_guard.h"

namespace desktop {

namespace {

// Repaints while a handler runs: often enough to watch the drawing grow,
// rarely enough that painting costs little of the run.
constexpr qint64 kRepaintIntervalMs = 30;

QFont formFont(const std::string& family, int pixelHeight) {
  QFont font(QString::fromStdString(family));
  font.setPixelSize(pixelHeight);
  return font;
}

}  // namespace

FormWindow::FormWindow(FormDescription form, QWidget* parent)
    : QWidget(parent), form_(std::move(form)), decimalSeparator_(windowDecimalSeparator()) {
  setWindowTitle(QString::fromStdString(form_.caption));
  setFont(formFont(form_.fontFamily, form_.fontPixelHeight));
  setBackgroundRole(form_.background);
  const QColor background = palette().color(form_.background);
  canvas_ = std::make_unique<RasterCanvas>(form_.clientSize(), background,
                                           QString::fromStdString(form_.fontFamily));
  canvas_->setDrawnHook([this] { repaintWhileRunning(); });
  resize(form_.clientSize());
  move(form_.left, form_.top);  // the frame's upper left corner
  errorPresenter_ = [this](const std::string& text) {
    QMessageBox::critical(this, QApplication::applicationName(), QString::fromStdString(text));
  };
  createControls();
}

void FormWindow::createControls() {
  std::multimap<int, QWidget*> tabChain;
  for (const ControlDescription& c : form_.controls) {
    const QString text = QString::fromStdString(c.text);
    QWidget* widget = nullptr;
    switch (c.kind) {
      case ControlKind::label: {
        auto* label = new QLabel(text, this);
        label->setWordWrap(c.wordWrap);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
      }
      case ControlKind::edit: {
        auto* edit = new QLineEdit(text, this);
        // Connected after the initial text is set, so loading it raises no
        // change handler.
        if (c.onChange) {
          const auto handler = c.onChange;
          connect(edit, &QLineEdit::textChanged, this, [this, handler](const QString& now) {
            runHandler([&] { handler(now.toStdString()); });
          });
        }
        widget = edit;
        break;
      }
      case ControlKind::button: {
        auto* button = new QPushButton(text, this);
        if (c.onClick) {
          const auto handler = c.onClick;
          connect(button, &QPushButton::clicked, this,
                  [this, handler] { runHandler([&] { handler(*this); }); });
        }
        widget = button;
        break;
      }
    }
    widget->setObjectName(QString::fromStdString(c.name));
    if (c.fontPixelHeight > 0) widget->setFont(formFont(form_.fontFamily, c.fontPixelHeight));
    int width = c.width;
    int height = c.height;
    if (c.kind == ControlKind::label) {
      // Labels size themselves to their caption, as the classic labels did.
      if (c.wordWrap)
        height = std::max(height, widget->heightForWidth(width));
      else
        width = std::max(width, widget->sizeHint().width());
    }
    widget->setGeometry(c.left, c.top, width, height);
    if (c.tabOrder >= 0)
      tabChain.emplace(c.tabOrder, widget);
    else if (c.kind != ControlKind::label)
      widget->setFocusPolicy(Qt::NoFocus);
  }
  QWidget* previous = nullptr;
  for (const auto& [order, widget] : tabChain) {
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
  if (!tabChain.empty()) tabChain.begin()->second->setFocus();
}

QWidget* FormWindow::control(std::string_view name) const {
  return findChild<QWidget*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                             Qt::FindDirectChildrenOnly);
}

void FormWindow::runHandler(const std::function<void()>& handler) {
  sinceRepaint_.start();
  const RunOutcome outcome = guardRun(handler);
  sinceRepaint_.invalidate();
  repaint();
  if (outcome.failed()) errorPresenter_(outcome.message);
}

void FormWindow::repaintWhileRunning() {
  if (!sinceRepaint_.isValid()) {
    update();  // drawn outside a handler: shown by the next paint
    return;
  }
  if (sinceRepaint_.elapsed() < kRepaintIntervalMs) return;
  repaint();
  sinceRepaint_.restart();
}

void FormWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), canvas_->background());
  painter.drawImage(QPoint(0, 0), canvas_->image());
}

}  // namespace desktop
