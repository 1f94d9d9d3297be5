#include "desktop/form_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>
#include <system_error>

#include "desktop/decimal_separator.h"
#include "desktop/form_colours.h"
#include "desktop/help_window.h"
#include "desktop/picture_file.h"
#include "desktop/picture_strip.h"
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
// Room left on the screen for the frame a window manager puts around the
// window (title bar, borders) and a panel.
constexpr int kFrameAllowanceX = 16;
constexpr int kFrameAllowanceY = 48;

// The settings' keys.
constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kFolderKey = "lastFolder";
QString viewKey(const std::string& name) {
  return "view/" + QString::fromStdString(name);
}
QString fieldKey(const std::string& name) {
  return "fields/" + QString::fromStdString(name);
}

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

// The platform's messages about a file the program reads or writes.
bool isFileMessage(const std::string& message) {
  const std::string text = message.substr(0, message.find_last_not_of('.') + 1);
  return text == platform::messages::fileNotFound ||
         text == platform::messages::invalidNumericInput || text.rfind("E/A-Fehler ", 0) == 0;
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
  const QString name = QString::fromStdString(program_.name);
  // The installed theme's icon, else the one built into the program.
  const QString builtIn = ":/icons/" + name + ".svg";
  setWindowIcon(QIcon::fromTheme(name, QFile::exists(builtIn) ? QIcon(builtIn) : QIcon()));
  const QSize clientArea = clientSize(form_);
  const QColor background = formColour(form_.background);
  const QString fontFamily = QString::fromStdString(form_.fontFamily);
  windowCanvas_ = std::make_unique<WindowCanvas>(clientArea, background, fontFamily, [this] {
    // A run draws on its worker thread: the repaint timer shows it. A
    // drawing made on the GUI thread is shown by the next paint.
    if (QThread::currentThread() == thread())
      client_->update();
    else
      drawnSinceRepaint_.store(true, std::memory_order_relaxed);
  });
  client_ = new FormClient(*windowCanvas_, this);
  client_->setPalette(formPalette(client_->palette(), form_.background));
  previousWatch_ = std::make_unique<PreviousDrawingWatch>(*client_);
  // The watch first: the veil is lifted before the cleared image is shown.
  canvas_.add(*previousWatch_);
  canvas_.add(*windowCanvas_);

  menuBar_ = new QMenuBar(this);
  actions_ = createWindowActions(this, program_);
  fillMenuBar(menuBar_, actions_);
  fillContextMenu(client_, actions_);
  connectActions();

  errorPresenter_ = [this](const std::string& text) {
    // The message also goes to standard error, as in the headless mode, so
    // that a session log keeps it after the box is closed.
    std::cerr << text << std::endl;
    QMessageBox::critical(this, QApplication::applicationName(), QString::fromStdString(text));
  };
  createControls();

  strip_ = new ProgressStrip(this, [this] { requestCancel(); });
  strip_->cancelButton()->installEventFilter(this);
  strip_->hide();
  resultLine_ = new ResultLine(this);
  showDataFile();
  setAcceptDrops(static_cast<bool>(program_.openDataFile));
  setMinimumSize(static_cast<int>(std::ceil(clientArea.width() * kMinimumFormScale)),
                 menuBar_->sizeHint().height() + client_->minimumSizeHint().height() +
                     strip_->sizeHint().height());

  restoreSettings();
  if (program_.startNote) showResult(QString::fromStdString(program_.startNote()));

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
    FormClient::Growth growth = FormClient::Growth::none;
    switch (c.kind) {
      case shell::ControlKind::label: {
        auto* label = new QLabel(text, client_);
        label->setWordWrap(c.wordWrap);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        growth = c.wordWrap ? FormClient::Growth::down : FormClient::Growth::right;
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
        // Enter presses a focused button as Space does.
        button->installEventFilter(this);
        widget = button;
        inputs_.push_back(button);
        break;
      }
    }
    widget->setObjectName(QString::fromStdString(c.name));
    const int fontPixels = c.fontPixelHeight > 0 ? c.fontPixelHeight : form_.fontPixelHeight;
    client_->place(widget, QRect(c.left, c.top, c.width, c.height), fontPixels, growth);
    if (c.tabOrder >= 0)
      tabChain.emplace(c.tabOrder, widget);
    else if (c.kind != shell::ControlKind::label)
      widget->setFocusPolicy(Qt::NoFocus);
  }
  QWidget* previous = nullptr;
  for (const auto& [order, widget] : tabChain) {
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
    if (firstField_ == nullptr && qobject_cast<QLineEdit*>(widget) != nullptr) firstField_ = widget;
  }
  if (firstField_ == nullptr && !tabChain.empty()) firstField_ = tabChain.begin()->second;
  if (firstField_ != nullptr) {
    firstField_->setFocus(Qt::TabFocusReason);
    // Typing replaces the field's text, as on entering it with Tab.
    if (auto* edit = qobject_cast<QLineEdit*>(firstField_)) edit->selectAll();
  }
}

void FormWindow::connectActions() {
  if (actions_.open)
    connect(actions_.open, &QAction::triggered, this, [this] { chooseDataFile(); });
  if (actions_.folder)
    connect(actions_.folder, &QAction::triggered, this, [this] { chooseFolder(); });
  connect(actions_.savePicture, &QAction::triggered, this, [this] { savePictureAs(); });
  connect(actions_.copyPicture, &QAction::triggered, this, [this] { copyPictureToClipboard(); });
  connect(actions_.exportResults, &QAction::triggered, this, [this] { exportResults(); });
  // Closing cancels a run first (closeEvent).
  connect(actions_.quit, &QAction::triggered, this, [this] { close(); });
  for (std::size_t i = 0; i < actions_.viewOptions.size(); ++i) {
    const shell::ViewOption& option = program_.viewOptions[i];
    QAction* action = actions_.viewOptions[i];
    action->setChecked(option.checked && option.checked());
    connect(action, &QAction::toggled, this, [this, set = option.set](bool on) {
      if (set) set(on);
      redrawResults();
    });
  }
  connect(actions_.guide, &QAction::triggered, this, [this] { showGuide(); });
  connect(actions_.about, &QAction::triggered, this, [this] { showAbout(); });
  actions_.exportResults->setEnabled(false);  // no results before the first run
}

void FormWindow::restoreSettings() {
  const QSettings settings;
  for (std::size_t i = 0; i < actions_.viewOptions.size(); ++i) {
    const QString key = viewKey(program_.viewOptions[i].name);
    // The action's toggle hands the choice to the program.
    if (settings.contains(key)) actions_.viewOptions[i]->setChecked(settings.value(key).toBool());
  }
  for (const shell::ControlDescription& c : form_.controls) {
    auto* edit = qobject_cast<QLineEdit*>(control(c.name));
    const QString key = fieldKey(c.name);
    if (edit == nullptr || !c.remember || !settings.contains(key)) continue;
    // A text other than the form's goes through the change handler, as if
    // typed; the form's own text stays untouched, as at a first start.
    const QString text = settings.value(key).toString();
    if (text != edit->text()) edit->setText(text);
    if (edit == firstField_) edit->selectAll();
  }
  if (!restoreGeometry(settings.value(kGeometryKey).toByteArray())) openAtFormSize();
}

void FormWindow::saveSettings() const {
  QSettings settings;
  settings.setValue(kGeometryKey, saveGeometry());
  for (std::size_t i = 0; i < actions_.viewOptions.size(); ++i)
    settings.setValue(viewKey(program_.viewOptions[i].name), actions_.viewOptions[i]->isChecked());
  for (const shell::ControlDescription& c : form_.controls) {
    if (auto* edit = qobject_cast<QLineEdit*>(control(c.name)); edit != nullptr && c.remember)
      settings.setValue(fieldKey(c.name), edit->text());
  }
  if (program_.changeFolder) {
    settings.setValue(kFolderKey, QDir::currentPath());
  } else if (program_.openDataFile && program_.dataFiles) {
    const QFileInfo file(QString::fromStdString(program_.dataFiles().front()));
    if (file.isFile()) settings.setValue(kFolderKey, file.absolutePath());
  }
}

// The form's size and position where the screen has room for them; else as
// large as fits, kept on the screen.
void FormWindow::openAtFormSize() {
  const QSize form = clientSize(form_);
  const QRect screen = this->screen()->availableGeometry();
  const int chrome = menuBar_->sizeHint().height() + bottomHeight(form.width());
  double scale =
      std::min({1.0, static_cast<double>(screen.width() - kFrameAllowanceX) / form.width(),
                static_cast<double>(screen.height() - kFrameAllowanceY - chrome) / form.height()});
  scale = std::max(scale, kMinimumFormScale);
  const int width = static_cast<int>(std::lround(form.width() * scale));
  resize(width, chrome + static_cast<int>(std::lround(form.height() * scale)));
  // The frame's upper left corner at the form's position, as far as the
  // window stays on the screen.
  const int left =
      std::max(screen.left(), std::min(form_.left, screen.right() - kFrameAllowanceX - width));
  const int top = std::max(
      screen.top(), std::min(form_.top, screen.bottom() - kFrameAllowanceY - this->height()));
  move(left, top);
}

int FormWindow::bottomHeight(int width) const {
  return std::max(strip_->sizeHint().height(), resultLine_->heightForWidth(width));
}

void FormWindow::layOut() {
  const int bar = menuBar_->sizeHint().height();
  const int bottom = bottomHeight(width());
  menuBar_->setGeometry(0, 0, width(), bar);
  client_->setGeometry(0, bar, width(), std::max(0, height() - bar - bottom));
  const QRect strip(0, height() - bottom, width(), bottom);
  strip_->setGeometry(strip);
  resultLine_->setGeometry(strip);
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

// A result that needs more or fewer rows than the strip has: the window
// grows or shrinks by them, so the drawing keeps its size, unless the
// window fills the screen.
void FormWindow::showResult(const QString& text) {
  const int before = bottomHeight(width());
  resultLine_->setResult(text);
  const int change = bottomHeight(width()) - before;
  if (change != 0 && !isMaximized() && !isFullScreen()) {
    const int room = screen()->availableGeometry().height() - kFrameAllowanceY;
    resize(width(), std::max(minimumHeight(), std::min(height() + change, room)));
  }
  layOut();
}

QWidget* FormWindow::control(std::string_view name) const {
  return client_->findChild<QWidget*>(
      QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
      Qt::FindDirectChildrenOnly);
}

void FormWindow::runHandler(const std::function<void()>& handler) {
  const shell::RunOutcome outcome = shell::guardRun(handler);
  if (outcome.failed()) errorPresenter_(errorText(outcome.message, outcome.detail).toStdString());
}

// The message; for a data file's error where it lies and what may help; for
// a file error the file and its folder.
QString FormWindow::errorText(const std::string& message,
                              const std::optional<platform::ErrorDetail>& detail) const {
  QString text = QString::fromStdString(message);
  if (detail) {
    text += "\n\n" + QString::fromStdString(platform::errorDetailText(*detail));
    if (detail->hint != platform::InputHint::none)
      text += "\n" + QString::fromStdString(
                         platform::hintText(detail->hint, platform::HintWording::window));
  }
  if ((!detail && !isFileMessage(message)) || !program_.dataFiles) return text;
  const QFileInfo file(QString::fromStdString(program_.dataFiles().front()));
  return text + "\n\nDatei: " + file.fileName() +
         "\nOrdner: " + QDir::toNativeSeparators(file.absolutePath());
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
  showResult({});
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
  resultLine_->show();
  if (program_.resultLine) showResult(QString::fromStdString(program_.resultLine(outcome_)));
  client_->update();
  setInputsEnabled(true);
  if (focusBeforeRun_) focusBeforeRun_->setFocus(Qt::OtherFocusReason);
  running_ = false;
  if (closeAfterRun_) {
    close();
    return;
  }
  if (outcome_.failed()) {
    if (outcome_.detail && outcome_.detail->hint != platform::InputHint::none && program_.dataFiles)
      hintedFile_ = QFileInfo(QString::fromStdString(program_.dataFiles().front()))
                        .absoluteFilePath()
                        .toStdString();
    errorPresenter_(errorText(outcome_.message, outcome_.detail).toStdString());
  }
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
  if (!strip_->isVisible()) {
    strip_->show();
    // "Abbrechen" takes the keys the disabled inputs gave up.
    if (QApplication::focusWidget() == this || focusWidget() == nullptr)
      strip_->cancelButton()->setFocus(Qt::OtherFocusReason);
  }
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
  layOut();
}

void FormWindow::openDataFile(const QString& path) {
  if (running_ || !program_.openDataFile) return;
  std::optional<ImportChoice> choice;
  if (program_.readTable) {
    const FileHead head = fileHead(path);
    const bool hinted = QFileInfo(path).absoluteFilePath().toStdString() == hintedFile_;
    if (head.readable && (asksHowToRead(head) || hinted)) {
      choice = dialogs_.chooseImport ? dialogs_.chooseImport(this, path, head) : std::nullopt;
      if (!choice) return;
    }
  }
  program_.openDataFile(path.toStdString());
  if (choice) program_.readTable(choice->table);
  hintedFile_.clear();
  showDataFile();
  // What the window shows is of the file before.
  showResult({});
  client_->markDrawingAsPrevious(true);
  client_->update();
}

void FormWindow::changeFolder(const QString& folder) {
  if (running_ || !program_.changeFolder) return;
  const shell::RunOutcome outcome = shell::guardRun(
      [&] { program_.changeFolder(QFileInfo(folder).absoluteFilePath().toStdString()); });
  if (outcome.failed()) {
    errorPresenter_(outcome.message);
    return;
  }
  showDataFile();
  showResult(program_.startNote ? QString::fromStdString(program_.startNote()) : QString());
}

void FormWindow::redrawResults() {
  // Only the last run's own results, never a drawing already marked as
  // belonging to other settings or another file.
  if (!program_.redraw || running_ || !runEnded_ || client_->drawingIsPrevious()) return;
  runHandler([this] {
    program_.redraw(canvas_, {.decimalSeparator = decimalSeparator_, .textMetrics = &textMetrics_});
  });
  client_->update();
}

void FormWindow::chooseDataFile() {
  const QFileInfo file(QString::fromStdString(program_.dataFiles().front()));
  // The current data file's folder; the last session's when the program
  // was started without one that is there.
  QString folder = file.absolutePath();
  const QString remembered = QSettings().value(kFolderKey).toString();
  if (!file.isFile() && !remembered.isEmpty() && QFileInfo(remembered).isDir()) folder = remembered;
  const QString path = dialogs_.chooseDataFile(this, folder);
  if (!path.isEmpty()) openDataFile(path);
}

void FormWindow::chooseFolder() {
  const QString folder = dialogs_.chooseFolder(this, QDir::currentPath());
  if (!folder.isEmpty()) changeFolder(folder);
}

QImage FormWindow::picture() const {
  return withPictureStrip(image(), resultLine_->result());
}

void FormWindow::savePictureAs() {
  const QString suggestion =
      QDir::current().filePath(QString::fromStdString(program_.name) + ".png");
  const QString path = dialogs_.choosePictureFile(this, suggestion);
  if (path.isEmpty()) return;
  const QString problem = savePicture(path, image(), windowCanvas_->picture(),
                                      QString::fromStdString(form_.caption), resultLine_->result());
  if (!problem.isEmpty()) errorPresenter_(problem.toStdString());
}

void FormWindow::copyPictureToClipboard() {
  copyPicture(image(), windowCanvas_->picture(), QString::fromStdString(form_.caption),
              resultLine_->result());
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
  } else if (suffix == "csv" && program_.writeIndependenceTestsCsv) {
    bytes = bytesOf(program_.writeIndependenceTestsCsv);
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
  if (!help_) help_ = new HelpWindow(QString::fromStdString(program_.name), this);
  help_->show();
  help_->raise();
  help_->activateWindow();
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
  // Enter presses a focused button, as Space does (outside a dialog Qt's
  // buttons take only Space).
  if (event->type() == QEvent::KeyPress) {
    auto* button = qobject_cast<QPushButton*>(watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (button != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      if (button->isEnabled()) button->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    if (closeAfterRun_ || !dialogs_.confirmCloseDuringRun(this)) return;
    // The run may have ended while the question was open.
    if (running_) {
      // The run stops at its next event or test; finishRun closes the
      // window then. Until it does, the window keeps painting.
      closeAfterRun_ = true;
      requestCancel();
      return;
    }
  }
  saveSettings();
  if (help_) help_->close();
  event->accept();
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
