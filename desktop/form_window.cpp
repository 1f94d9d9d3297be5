#include "desktop/form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <cfenv>
#include <iostream>
#include <map>
#include <system_error>

#include "desktop/decimal_separator.h"
#include "desktop/palette_role.h"
#include "platform/user_error.h"

namespace desktop {

namespace {

// Repaints while a run draws: often enough to watch the drawing grow,
// rarely enough that painting costs little of the run.
constexpr int kRepaintIntervalMs = 30;
// The strip follows the run at this pace; a run that ends sooner never
// shows it.
constexpr int kProgressIntervalMs = 100;

QFont formFont(const std::string& family, int pixelHeight) {
  QFont font(QString::fromStdString(family));
  font.setPixelSize(pixelHeight);
  return font;
}

}  // namespace

FormWindow::FormWindow(shell::FormDescription form, QWidget* parent)
    : QWidget(parent), form_(std::move(form)), decimalSeparator_(windowDecimalSeparator()) {
  setWindowTitle(QString::fromStdString(form_.caption));
  setFont(formFont(form_.fontFamily, form_.fontPixelHeight));
  setBackgroundRole(paletteRole(form_.background));
  const QSize client = clientSize(form_);
  windowCanvas_ =
      std::make_unique<WindowCanvas>(client, palette().color(paletteRole(form_.background)),
                                     QString::fromStdString(form_.fontFamily), [this] {
                                       // A run draws on its worker thread: the repaint timer shows
                                       // it. A drawing made on the GUI thread is shown by the next
                                       // paint.
                                       if (QThread::currentThread() == thread())
                                         update();
                                       else
                                         drawnSinceRepaint_.store(true, std::memory_order_relaxed);
                                     });
  canvas_.add(*windowCanvas_);
  resize(client.width(), client.height() + kProgressStripHeight);
  move(form_.left, form_.top);  // the frame's upper left corner
  errorPresenter_ = [this](const std::string& text) {
    // The message also goes to standard error, as in the headless mode, so
    // that a session log keeps it after the box is closed.
    std::cerr << text << std::endl;
    QMessageBox::critical(this, QApplication::applicationName(), QString::fromStdString(text));
  };
  createControls();

  strip_ = new ProgressStrip(this);
  strip_->setGeometry(0, client.height(), client.width(), kProgressStripHeight);
  strip_->hide();
  repaintTimer_.setInterval(kRepaintIntervalMs);
  connect(&repaintTimer_, &QTimer::timeout, this, [this] {
    if (drawnSinceRepaint_.exchange(false, std::memory_order_relaxed)) update();
  });
  progressTimer_.setInterval(kProgressIntervalMs);
  connect(&progressTimer_, &QTimer::timeout, this, [this] { showProgress(); });
}

FormWindow::~FormWindow() {
  if (worker_.joinable()) {
    progress_.requestCancel();
    worker_.join();
  }
}

void FormWindow::createControls() {
  std::multimap<int, QWidget*> tabChain;
  for (const shell::ControlDescription& c : form_.controls) {
    const QString text = QString::fromStdString(c.text);
    QWidget* widget = nullptr;
    switch (c.kind) {
      case shell::ControlKind::label: {
        auto* label = new QLabel(text, this);
        label->setWordWrap(c.wordWrap);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
      }
      case shell::ControlKind::edit: {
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
        inputs_.push_back(edit);
        break;
      }
      case shell::ControlKind::button: {
        auto* button = new QPushButton(text, this);
        if (c.onClick) {
          const auto handler = c.onClick;
          connect(button, &QPushButton::clicked, this, [this, handler] {
            startRun([this, handler] {
              handler(canvas_, {.decimalSeparator = decimalSeparator_, .observer = &progress_});
            });
          });
        }
        widget = button;
        inputs_.push_back(button);
        break;
      }
    }
    widget->setObjectName(QString::fromStdString(c.name));
    if (c.fontPixelHeight > 0) widget->setFont(formFont(form_.fontFamily, c.fontPixelHeight));
    int width = c.width;
    int height = c.height;
    if (c.kind == shell::ControlKind::label) {
      // Labels size themselves to their caption, as the classic labels did.
      if (c.wordWrap)
        height = std::max(height, widget->heightForWidth(width));
      else
        width = std::max(width, widget->sizeHint().width());
    }
    widget->setGeometry(c.left, c.top, width, height);
    if (c.tabOrder >= 0)
      tabChain.emplace(c.tabOrder, widget);
    else if (c.kind != shell::ControlKind::label)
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
  const shell::RunOutcome outcome = shell::guardRun(handler);
  if (outcome.failed()) errorPresenter_(outcome.message);
}

void FormWindow::startRun(std::function<void()> handler) {
  if (running_) return;
  running_ = true;
  closeAfterRun_ = false;
  progress_.reset();
  focusBeforeRun_ = focusWidget();
  setInputsEnabled(false);
  // With every input disabled the window itself takes the keys, Escape
  // among them.
  setFocus(Qt::OtherFocusReason);
  repaintTimer_.start();
  progressTimer_.start();
  try {
    worker_ = std::thread([this, handler = std::move(handler)] {
      // The calculation assumes the default floating-point environment
      // (round to nearest, 64-bit mantissa, exceptions masked), whatever
      // the GUI thread's may be.
      std::fesetenv(FE_DFL_ENV);
      outcome_ = shell::guardRun(handler);
      QMetaObject::invokeMethod(
          this, [this] { finishRun(); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error& error) {
    outcome_ = {shell::RunOutcome::Ending::failed,
                platform::messageBoxText(std::string("Unerwarteter Fehler: ") + error.what())};
    finishRun();
  }
}

void FormWindow::finishRun() {
  if (worker_.joinable()) worker_.join();
  repaintTimer_.stop();
  progressTimer_.stop();
  drawnSinceRepaint_.store(false, std::memory_order_relaxed);
  strip_->hide();
  update();
  setInputsEnabled(true);
  if (focusBeforeRun_) focusBeforeRun_->setFocus(Qt::OtherFocusReason);
  running_ = false;
  if (closeAfterRun_) {
    close();
    return;
  }
  if (outcome_.failed()) errorPresenter_(outcome_.message);
}

void FormWindow::setInputsEnabled(bool enabled) {
  for (QWidget* input : inputs_) input->setEnabled(enabled);
}

void FormWindow::requestCancel() {
  progress_.requestCancel();
  showProgress();
}

void FormWindow::showProgress() {
  strip_->display(progress_.snapshot());
  strip_->show();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  if (running_ && event->key() == Qt::Key_Escape) {
    requestCancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (running_) {
    // The run stops at its next event or test; finishRun closes the window
    // then. Until it does, the window keeps painting.
    closeAfterRun_ = true;
    requestCancel();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void FormWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), windowCanvas_->background());
  windowCanvas_->paintOn(painter, QPoint(0, 0));
}

}  // namespace desktop
