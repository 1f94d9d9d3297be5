#include "desktop/form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <cfenv>
#include <iostream>
#include <map>
#include <sstream>
#include <system_error>

#include "desktop/decimal_separator.h"
#include "desktop/palette_role.h"
#include "desktop/picture_file.h"
#include "desktop/program_help.h"
#include "desktop/whole_file.h"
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

// The one local file of a drag, or an empty text.
QString droppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile()) return {};
  return url.toLocalFile();
}

QByteArray bytesOf(const std::function<void(std::ostream&)>& write) {
  std::ostringstream out;
  write(out);
  const std::string text = out.str();
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

FormWindow::FormWindow(shell::ProgramDescription program, QWidget* parent)
    : QWidget(parent),
      program_(std::move(program)),
      form_(program_.form()),
      decimalSeparator_(windowDecimalSeparator()),
      textMetrics_(canvasTextMetrics(QString::fromStdString(form_.fontFamily))),
      dialogs_(standardDialogs()) {
  setFont(formFont(form_.fontFamily, form_.fontPixelHeight));
  setBackgroundRole(paletteRole(form_.background));
  const QSize clientArea = clientSize(form_);
  const QColor background = palette().color(paletteRole(form_.background));
  const QString fontFamily = QString::fromStdString(form_.fontFamily);
  windowCanvas_ = std::make_unique<WindowCanvas>(clientArea, background, fontFamily, [this] {
    // A run draws on its worker thread: the repaint timer shows it. A
    // drawing made on the GUI thread is shown by the next paint.
    if (QThread::currentThread() == thread())
      client_->update();
    else
      drawnSinceRepaint_.store(true, std::memory_order_relaxed);
  });
  vectorPicture_ = std::make_unique<VectorPicture>(clientArea, background, fontFamily);
  client_ = new FormClient(*windowCanvas_, this);
  previousWatch_ = std::make_unique<PreviousDrawingWatch>(*client_);
  // The watch first: the veil is lifted before the cleared image is shown.
  canvas_.add(*previousWatch_);
  canvas_.add(*windowCanvas_);
  canvas_.add(*vectorPicture_);

  menuBar_ = new QMenuBar(this);
  actions_ = createWindowActions(this, program_);
  fillMenuBar(menuBar_, actions_);
  fillContextMenu(client_, actions_);
  connectActions();

  const int barHeight = menuBar_->sizeHint().height();
  menuBar_->setGeometry(0, 0, clientArea.width(), barHeight);
  client_->setGeometry(QRect(QPoint(0, barHeight), clientArea));
  resize(clientArea.width(), barHeight + clientArea.height() + kProgressStripHeight);
  move(form_.left, form_.top);  // the frame's upper left corner
  errorPresenter_ = [this](const std::string& text) {
    // The message also goes to standard error, as in the headless mode, so
    // that a session log keeps it after the box is closed.
    std::cerr << text << std::endl;
    QMessageBox::critical(this, QApplication::applicationName(), QString::fromStdString(text));
  };
  createControls();

  const QRect stripArea(0, barHeight + clientArea.height(), clientArea.width(),
                        kProgressStripHeight);
  strip_ = new ProgressStrip(this);
  strip_->setGeometry(stripArea);
  strip_->hide();
  resultLine_ = new ResultLine(this);
  resultLine_->setGeometry(stripArea);
  showDataFile();
  setAcceptDrops(static_cast<bool>(program_.openDataFile));

  repaintTimer_.setInterval(kRepaintIntervalMs);
  connect(&repaintTimer_, &QTimer::timeout, this, [this] {
    if (drawnSinceRepaint_.exchange(false, std::memory_order_relaxed)) client_->update();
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
        auto* label = new QLabel(text, client_);
        label->setWordWrap(c.wordWrap);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
      }
      case shell::ControlKind::edit: {
        auto* edit = new QLineEdit(text, client_);
        // Connected after the initial text is set, so loading it raises no
        // change handler.
        if (c.onChange) {
          const auto handler = c.onChange;
          connect(edit, &QLineEdit::textChanged, this, [this, handler](const QString& now) {
            runHandler([&] { handler(now.toStdString()); });
          });
        }
        connect(edit, &QLineEdit::returnPressed, this, [this] { pressButton(); });
        edit->installEventFilter(this);
        // A file dropped onto a field opens it, as anywhere on the window,
        // rather than landing in the field as text.
        if (program_.openDataFile) edit->setAcceptDrops(false);
        widget = edit;
        inputs_.push_back(edit);
        break;
      }
      case shell::ControlKind::button: {
        auto* button = new QPushButton(text, client_);
        if (c.onClick) {
          const auto handler = c.onClick;
          connect(button, &QPushButton::clicked, this, [this, handler] {
            startRun([this, handler] {
              handler(canvas_, {.decimalSeparator = decimalSeparator_,
                                .observer = &progress_,
                                .textMetrics = &textMetrics_});
            });
          });
          if (button_ == nullptr) button_ = button;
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

void FormWindow::connectActions() {
  if (actions_.open)
    connect(actions_.open, &QAction::triggered, this, [this] { chooseDataFile(); });
  connect(actions_.savePicture, &QAction::triggered, this, [this] { savePictureAs(); });
  connect(actions_.copyPicture, &QAction::triggered, this, [this] { copyPictureToClipboard(); });
  connect(actions_.exportResults, &QAction::triggered, this, [this] { exportResults(); });
  // Closing cancels a run first (closeEvent).
  connect(actions_.quit, &QAction::triggered, this, [this] { close(); });
  for (std::size_t i = 0; i < actions_.viewOptions.size(); ++i) {
    const shell::ViewOption& option = program_.viewOptions[i];
    QAction* action = actions_.viewOptions[i];
    action->setChecked(option.checked && option.checked());
    connect(action, &QAction::toggled, this, [set = option.set](bool on) {
      if (set) set(on);
    });
  }
  connect(actions_.guide, &QAction::triggered, this, [this] { showGuide(); });
  connect(actions_.about, &QAction::triggered, this, [this] { showAbout(); });
  actions_.exportResults->setEnabled(false);  // no results before the first run
}

QWidget* FormWindow::control(std::string_view name) const {
  return client_->findChild<QWidget*>(
      QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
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
  client_->markDrawingAsPrevious(true);
  client_->update();
  resultLine_->setResult({});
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
  runEnded_ = true;
  if (program_.resultLine)
    resultLine_->setResult(QString::fromStdString(program_.resultLine(outcome_)));
  resultLine_->show();
  client_->update();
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
  for (QAction* action : actions_.idleOnly()) action->setEnabled(enabled);
  if (enabled) actions_.exportResults->setEnabled(runEnded_);
}

void FormWindow::requestCancel() {
  progress_.requestCancel();
  showProgress();
}

void FormWindow::showProgress() {
  strip_->display(progress_.snapshot());
  resultLine_->hide();
  strip_->show();
}

void FormWindow::pressButton() {
  if (button_ != nullptr && button_->isEnabled() && !running_)
    static_cast<QPushButton*>(button_)->click();
}

void FormWindow::showDataFile() {
  const std::vector<std::string> files =
      program_.dataFiles ? program_.dataFiles() : std::vector<std::string>{};
  const QString caption = QString::fromStdString(form_.caption);
  if (files.empty()) {
    setWindowTitle(caption);
    return;
  }
  const QFileInfo file(QString::fromStdString(files.front()));
  // Only a file the user chooses is worth the title; a fixed output file
  // (an interval file the program appends to) has its place in the result line.
  setWindowTitle(program_.openDataFile ? caption + " – " + file.fileName() : caption);
  resultLine_->setLocation(file.fileName(), file.absolutePath());
}

void FormWindow::openDataFile(const QString& path) {
  if (running_ || !program_.openDataFile) return;
  program_.openDataFile(path.toStdString());
  showDataFile();
  // What the window shows is of the file before.
  resultLine_->setResult({});
  client_->markDrawingAsPrevious(true);
  client_->update();
}

void FormWindow::chooseDataFile() {
  const std::vector<std::string> files = program_.dataFiles();
  const QString folder = QFileInfo(QString::fromStdString(files.front())).absolutePath();
  const QString path = dialogs_.chooseDataFile(this, folder);
  if (!path.isEmpty()) openDataFile(path);
}

void FormWindow::savePictureAs() {
  const QString suggestion =
      QDir::current().filePath(QString::fromStdString(program_.name) + ".png");
  const QString path = dialogs_.choosePictureFile(this, suggestion);
  if (path.isEmpty()) return;
  const QString problem =
      savePicture(path, image(), *vectorPicture_, QString::fromStdString(form_.caption));
  if (!problem.isEmpty()) errorPresenter_(problem.toStdString());
}

void FormWindow::copyPictureToClipboard() {
  copyPicture(image(), *vectorPicture_, QString::fromStdString(form_.caption));
}

void FormWindow::exportResults() {
  const QString suggestion =
      QDir::current().filePath(QString::fromStdString(program_.name) + ".json");
  const QString path = dialogs_.chooseExportFile(this, suggestion);
  if (path.isEmpty()) return;
  const QString suffix = QFileInfo(path).suffix().toLower();
  QByteArray bytes;
  if (suffix == "json" && program_.writeReport) {
    bytes = bytesOf([this](std::ostream& out) {
      shell::JsonWriter json(out);
      program_.writeReport(json, outcome_);
    });
  } else if (suffix == "csv" && program_.writeTestsCsv) {
    bytes = bytesOf(program_.writeTestsCsv);
  } else {
    errorPresenter_(QString("Das Format von \"%1\" ist unbekannt: der Name muss auf .json (der "
                            "Bericht) oder .csv (die Tests) enden.")
                        .arg(QDir::toNativeSeparators(path))
                        .toStdString());
    return;
  }
  const QString problem = writeWholeFile(path, bytes);
  if (!problem.isEmpty()) errorPresenter_(problem.toStdString());
}

void FormWindow::showGuide() {
  const QString path = guidePath(QCoreApplication::applicationDirPath());
  if (path.isEmpty()) {
    errorPresenter_(
        "Die Anleitung (guide.md) wurde nicht gefunden. Sie liegt den Quellen des Programms im "
        "Ordner docs bei.");
    return;
  }
  if (!dialogs_.openUrl(QUrl::fromLocalFile(path)))
    errorPresenter_(QString("Die Anleitung \"%1\" kann nicht geöffnet werden: kein Programm zeigt "
                            "diese Datei an.")
                        .arg(QDir::toNativeSeparators(path))
                        .toStdString());
}

void FormWindow::showAbout() {
  dialogs_.showAbout(this, aboutTitle(program_),
                     aboutText(program_, QString::fromStdString(form_.caption)));
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  if (running_ && event->key() == Qt::Key_Escape) {
    requestCancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  // In an edit field Ctrl+C copies the selected text; without a selection
  // it copies the picture, as everywhere else in the window.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (edit != nullptr && key->matches(QKeySequence::Copy) && !edit->hasSelectedText()) {
      event->ignore();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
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

void FormWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!running_ && program_.openDataFile && !droppedFile(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void FormWindow::dropEvent(QDropEvent* event) {
  const QString path = droppedFile(event->mimeData());
  if (running_ || path.isEmpty()) return;
  openDataFile(path);
  event->acceptProposedAction();
}

}  // namespace desktop
