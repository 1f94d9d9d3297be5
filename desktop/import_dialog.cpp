/*
 * Guesses a table layout from a file's first bytes, lets the user correct the guess in a dialog
 * and stores the answer under a key made from the file's shape. chooseImport runs the whole path:
 * key, remembered choice, dialog, store. Inside the dialog a user's change ends in choiceChanged,
 * which redraws the preview from the bytes in memory and starts a new count of the whole file on a
 * thread. The count's result comes back through the event queue, so the widgets are touched on the
 * window's thread alone. The last entry of the column list stands for "no table", and code reading
 * the list's index has to allow for it.
 */
#include "desktop/import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "platform/data_file.h"
#include "platform/number_text.h"
#include "platform/run_observer.h"
#include "platform/user_error.h"

namespace desktop {

namespace {

// Callers ask for one row more, so that 20 value rows remain when the first is a header.
constexpr int kPreviewRows = 20;

// The delimiters in the order of the dialog's list.
constexpr platform::Delimiter kDelimiters[] = {
    platform::Delimiter::tab, platform::Delimiter::semicolon, platform::Delimiter::comma,
    platform::Delimiter::whiteSpace};
const char* delimiterText(platform::Delimiter delimiter) {
  switch (delimiter) {
    case platform::Delimiter::tab:
      return "Tabulator";
    case platform::Delimiter::semicolon:
      return "Semikolon ( ; )";
    case platform::Delimiter::comma:
      return "Komma ( , )";
    case platform::Delimiter::whiteSpace:
      return "Leerzeichen und Tabulatoren";
  }
  return "";
}

// Bytes that are not valid UTF-8 become replacement characters, so a file in another encoding can
// still be previewed.
QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The layout the readers find, and whether the column's cells have a
// decimal comma: a comma that may be either is taken as a decimal comma.
struct Found {
  platform::TableLayout layout;
  bool decimalComma = false;
};
// Works in two passes: the first finds the delimiter and the number of columns, the second asks
// again with column, delimiter and decimal sign fixed, since whether the first row is a header can
// depend on them. `column` counts from 1; 0 takes the last column.
Found foundLayout(const FileHead& head, std::int32_t column = 0) {
  Found found;
  platform::TableOptions options;
  try {
    found.layout = platform::tableLayout(head.bytes, head.complete, options);
  } catch (const platform::UserError&) {
    // The default options failed, so the decimal comma is tried. If that fails too, the caller
    // gets a default layout with decimalComma set, not an exception.
    found.decimalComma = true;
    options.decimalComma = true;
    try {
      found.layout = platform::tableLayout(head.bytes, head.complete, options);
    } catch (const platform::UserError&) {
      return found;
    }
  }
  // The last column, unless told: R's and pandas' row names come first,
  // and a spreadsheet's value often last.
  options.columnNumber = column > 0 ? column : std::max(1, found.layout.columns);
  options.delimiter = found.layout.delimiter;
  const std::vector<std::vector<std::string>> rows =
      platform::tableRows(head.bytes, found.layout.delimiter, kPreviewRows + 1);
  // With a comma as delimiter the cells are already split at it, so a decimal comma cannot be
  // found in them.
  if (!found.decimalComma && found.layout.delimiter != platform::Delimiter::comma) {
    bool comma = false;
    bool point = false;
    for (const auto& row : rows) {
      // Rows may be shorter than the chosen column; they have no say.
      if (static_cast<std::size_t>(options.columnNumber) > row.size()) continue;
      const std::string& cell = row[static_cast<std::size_t>(options.columnNumber) - 1];
      // One cell with a decimal point outweighs all commas: "1,5" and "2,25" alone give a decimal
      // comma, but a further "3.5" in the column turns it off.
      point = point || (cell.find('.') != std::string::npos && platform::hasNumberForm(cell));
      std::string withPoint = cell;
      std::replace(withPoint.begin(), withPoint.end(), ',', '.');
      comma = comma || (cell.find(',') != std::string::npos && platform::hasNumberForm(withPoint));
    }
    found.decimalComma = comma && !point;
  }
  options.decimalComma = found.decimalComma;
  // A failure here keeps the layout of the first pass, because the assignment does not happen when
  // tableLayout throws.
  try {
    found.layout = platform::tableLayout(head.bytes, head.complete, options);
  } catch (const platform::UserError&) {
  }
  return found;
}

// Lets the readers poll the dialog's stop flag. It holds a reference, so the flag must outlive the
// count. Relaxed order is enough: the flag carries no other data, and join() orders the rest.
class StopFlag : public platform::RunObserver {
 public:
  explicit StopFlag(const std::atomic<bool>& stop) : stop_(stop) {}
  bool cancelRequested() const override { return stop_.load(std::memory_order_relaxed); }

 private:
  const std::atomic<bool>& stop_;
};

}  // namespace

FileHead fileHead(const QString& path) {
  FileHead head;
  const QFileInfo info(path);
  // Only a regular file with bytes in it: a file of size 0 may be one of
  // the kernel's that never answers (/proc/kmsg).
  if (!info.isFile() || info.size() <= 0) return head;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return head;
  // One byte beyond the sample tells whether the file goes on: a file of exactly kTableSampleBytes
  // is complete, one a byte longer is not. The extra byte is cut off again below.
  const QByteArray bytes = file.read(static_cast<qint64>(platform::kTableSampleBytes) + 1);
  head.complete = static_cast<std::size_t>(bytes.size()) <= platform::kTableSampleBytes;
  head.bytes.assign(bytes.constData(),
                    std::min(static_cast<std::size_t>(bytes.size()), platform::kTableSampleBytes));
  head.readable = true;
  return head;
}

bool asksHowToRead(const FileHead& head) {
  return head.readable && platform::looksLikeTable(head.bytes, head.complete);
}

// Column 1 is fixed here so that the key rests on the same column for each file. Changing how the
// shape is put together orphans the choices already stored.
QString importShapeKey(const FileHead& head) {
  const Found found = foundLayout(head, 1);
  std::string shape = std::string(platform::delimiterName(found.layout.delimiter)) + "|" +
                      std::to_string(found.layout.columns) + "|";
  const auto rows = platform::tableRows(head.bytes, found.layout.delimiter, 1);
  // The separator after each cell keeps "a", "bc" apart from "ab", "c". Files without a header
  // share one key when delimiter and number of columns agree.
  if (found.layout.header && !rows.empty())
    for (const std::string& cell : rows.front()) shape += cell + "\x1f";
  return "import/" + QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(shape),
                                                                  QCryptographicHash::Sha1)
                                             .toHex());
}

// Two kinds of "nothing" differ here: nullopt means no choice is stored, while a choice with an
// empty table means every value was chosen. "/whole" is written for both kinds of choice and so
// serves as the mark that an entry exists.
std::optional<ImportChoice> rememberedImport(const QString& key) {
  const QSettings settings;
  if (!settings.contains(key + "/whole")) return std::nullopt;
  ImportChoice choice;
  if (settings.value(key + "/whole").toBool()) return choice;
  platform::TableOptions table;
  // toInt gives 0 for a missing or unreadable entry; columns count from 1.
  table.columnNumber = std::max(1, settings.value(key + "/column").toInt());
  table.delimiter =
      platform::delimiterNamed(settings.value(key + "/delimiter").toString().toStdString());
  table.decimalComma = settings.value(key + "/decimalComma").toBool();
  table.header = settings.value(key + "/header").toBool();
  table.skipMissing = settings.value(key + "/skipMissing").toBool();
  choice.table = table;
  return choice;
}

void rememberImport(const QString& key, const ImportChoice& choice) {
  QSettings settings;
  settings.setValue(key + "/whole", !choice.table.has_value());
  // Table entries from an earlier choice stay in the settings, but rememberedImport looks at
  // "/whole" first and does not read them.
  if (!choice.table) return;
  const platform::TableOptions& table = *choice.table;
  settings.setValue(key + "/column", table.columnNumber);
  settings.setValue(key + "/delimiter",
                    table.delimiter ? platform::delimiterName(*table.delimiter) : "");
  settings.setValue(key + "/decimalComma", table.decimalComma);
  settings.setValue(key + "/header", table.header.value_or(false));
  settings.setValue(key + "/skipMissing", table.skipMissing);
}

ImportDialog::ImportDialog(const QString& path, const FileHead& head,
                           const std::optional<ImportChoice>& initial, QWidget* parent)
    : QDialog(parent), path_(path), head_(head) {
  setWindowTitle("Daten importieren – " + QFileInfo(path).fileName());
  column_ = new QComboBox(this);
  column_->setObjectName("column");
  delimiter_ = new QComboBox(this);
  delimiter_->setObjectName("delimiter");
  // The enum value travels as item data, so chosenDelimiter does not depend on the order of the
  // list.
  for (const platform::Delimiter d : kDelimiters)
    delimiter_->addItem(delimiterText(d), static_cast<int>(d));
  decimal_ = new QComboBox(this);
  decimal_->setObjectName("decimal");
  decimal_->addItem("Punkt (1.5)");
  decimal_->addItem("Komma (1,5)");
  header_ = new QCheckBox("&Erste Zeile ist Kopfzeile", this);
  header_->setObjectName("header");
  skipMissing_ = new QCheckBox("&Fehlende Werte (leer, NA, NaN, -) überspringen", this);
  skipMissing_->setObjectName("skipMissing");
  preview_ = new QTableWidget(this);
  preview_->setObjectName("preview");
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  preview_->setSelectionBehavior(QAbstractItemView::SelectColumns);
  preview_->setSelectionMode(QAbstractItemView::SingleSelection);
  preview_->setMinimumSize(520, 260);
  count_ = new QLabel(this);
  count_->setObjectName("count");
  problem_ = new QLabel(this);
  problem_->setObjectName("problem");
  problem_->setWordWrap(true);
  problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* form = new QFormLayout;
  form->addRow("&Spalte:", column_);
  form->addRow("&Trennzeichen:", delimiter_);
  form->addRow("&Dezimalzeichen:", decimal_);
  form->addRow(QString(), header_);
  form->addRow(QString(), skipMissing_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
  open_ = buttons->button(QDialogButtonBox::Open);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(preview_, 1);
  layout->addWidget(count_);
  layout->addWidget(problem_);
  layout->addWidget(buttons);

  // The first choice: the one given, else what the readers find.
  filling_ = true;
  const Found found = foundLayout(head_);
  platform::Delimiter delimiter = found.layout.delimiter;
  bool decimalComma = found.decimalComma;
  bool header = found.layout.header;
  int column = found.layout.columnNumber;
  bool whole = false;
  bool skip = false;
  // A given choice overrides the guess; a delimiter or header it leaves open keeps the guessed
  // value.
  if (initial) {
    whole = !initial->table;
    if (initial->table) {
      delimiter = initial->table->delimiter.value_or(delimiter);
      decimalComma = initial->table->decimalComma;
      header = initial->table->header.value_or(header);
      column = initial->table->columnNumber;
      skip = initial->table->skipMissing;
    }
  }
  delimiter_->setCurrentIndex(delimiter_->findData(static_cast<int>(delimiter)));
  decimal_->setCurrentIndex(decimalComma ? 1 : 0);
  header_->setChecked(header);
  skipMissing_->setChecked(skip);
  fillColumns();
  // The list holds one entry more than there are columns. With 3 columns the count is 4, so column
  // 3 gives index 2, and a remembered column 5 is held to index 2 as well. fillColumns adds at
  // least one column, which keeps the upper bound from going below 0.
  column_->setCurrentIndex(whole ? column_->count() - 1
                                 : std::clamp(column - 1, 0, column_->count() - 2));
  filling_ = false;

  for (QComboBox* box : {column_, decimal_})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { choiceChanged(); });
  for (QCheckBox* box : {header_, skipMissing_})
    connect(box, &QCheckBox::toggled, this, [this] { choiceChanged(); });
  // The delimiter has its own handler because it changes the number of columns. Clearing and
  // refilling the list changes its index several times; filling_ holds those signals back, so that
  // one preview and one count follow at the end.
  connect(delimiter_, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_) return;
    filling_ = true;
    const int before = column_->currentIndex();
    fillColumns();
    column_->setCurrentIndex(std::min(before, column_->count() - 1));
    filling_ = false;
    choiceChanged();
  });
  // Preview columns and list entries share the same index. A click also leads back from "every
  // value" to a single column.
  connect(preview_, &QTableWidget::cellClicked, this,
          [this](int, int column) { column_->setCurrentIndex(column); });
  column_->setFocus();
  // The first preview and count are started by hand, since the controls were set before their
  // signals were connected.
  choiceChanged();
}

ImportDialog::~ImportDialog() {
  // The thread uses this object's members, and destroying a std::thread that is still joinable
  // ends the program.
  stopCount();
}

platform::Delimiter ImportDialog::chosenDelimiter() const {
  return static_cast<platform::Delimiter>(delimiter_->currentData().toInt());
}

ImportChoice ImportDialog::choice() const {
  ImportChoice choice;
  // The last entry means every value: the table stays empty and the other controls are ignored.
  if (column_->currentIndex() == column_->count() - 1) return choice;
  platform::TableOptions table;
  table.columnNumber = column_->currentIndex() + 1;
  table.delimiter = chosenDelimiter();
  table.decimalComma = decimal_->currentIndex() == 1;
  table.header = header_->isChecked();
  table.skipMissing = skipMissing_->isChecked();
  choice.table = table;
  return choice;
}

// The column list for the rows as the chosen delimiter splits them, named
// by the header's cells when the first row is one; last, every value row by
// row.
void ImportDialog::fillColumns() {
  const std::vector<std::vector<std::string>> rows =
      platform::tableRows(head_.bytes, chosenDelimiter(), kPreviewRows + 1);
  // The widest row decides: rows of 2, 3 and 3 cells give 3 columns. Without rows there is still
  // one.
  std::size_t columns = 1;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  column_->clear();
  for (std::size_t c = 0; c < columns; ++c) column_->addItem(QString::number(c + 1));
  column_->addItem("alle Werte, Zeile für Zeile, als eine Reihe");
}

void ImportDialog::showPreview() {
  const std::vector<std::vector<std::string>> rows =
      platform::tableRows(head_.bytes, chosenDelimiter(), kPreviewRows + 1);
  const bool header = header_->isChecked() && !rows.empty();
  const int columns = column_->count() - 1;
  // R's header is one cell short: its names belong to the columns after
  // the row names.
  const int shift = header && rows.size() > 1 && rows[0].size() + 1 == rows[1].size() ? 1 : 0;
  QStringList labels;
  for (int c = 0; c < columns; ++c) {
    QString label = QString::number(c + 1);
    const int h = c - shift;
    if (header && h >= 0 && static_cast<std::size_t>(h) < rows[0].size())
      label += ": " + fromUtf8(rows[0][static_cast<std::size_t>(h)]);
    labels << label;
    column_->setItemText(c, label);
  }
  const std::size_t first = header ? 1 : 0;
  // clear() also removes header labels and selection, so both are set again below.
  preview_->clear();
  preview_->setColumnCount(columns);
  preview_->setRowCount(static_cast<int>(rows.size() > first ? rows.size() - first : 0));
  preview_->setHorizontalHeaderLabels(labels);
  for (std::size_t r = first; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      preview_->setItem(static_cast<int>(r - first), static_cast<int>(c),
                        new QTableWidgetItem(fromUtf8(rows[r][c])));
  const int chosen = column_->currentIndex();
  // For "every value" the index equals the number of columns, and no column is marked.
  if (chosen < columns) preview_->selectColumn(chosen);
}

void ImportDialog::choiceChanged() {
  if (filling_) return;
  const bool whole = column_->currentIndex() == column_->count() - 1;
  for (QWidget* control :
       std::initializer_list<QWidget*>{delimiter_, decimal_, header_, skipMissing_})
    control->setEnabled(!whole);
  // Relabelling the column list must not lead back into this method.
  filling_ = true;
  showPreview();
  filling_ = false;
  startCount();
}

// The flag is reset only after the join; reset earlier, the thread could miss it and count to the
// end. The window waits here until the reader next polls the flag.
void ImportDialog::stopCount() {
  stopCounting_ = true;
  if (counter_.joinable()) counter_.join();
  stopCounting_ = false;
}

void ImportDialog::startCount() {
  // The old thread must be joined before counter_ is assigned: assigning to a joinable std::thread
  // ends the program.
  stopCount();
  const unsigned generation = ++generation_;
  counting_ = true;
  count_->setText("Werte werden gezählt …");
  problem_->clear();
  // Open stays usable during the count, so the user need not wait for a large file; only a
  // reported problem disables it.
  open_->setEnabled(true);
  // The thread gets copies of the choice and the path, as widgets may be read only on the window's
  // thread.
  const ImportChoice chosen = choice();
  counter_ = std::thread([this, generation, chosen, path = path_.toStdString()] {
    StopFlag observer(stopCounting_);
    std::int64_t values = 0;
    std::int64_t skipped = 0;
    QString problem;
    try {
      if (chosen.table) {
        const platform::TableCount count = platform::countTableFile(path, *chosen.table, observer);
        values = count.values;
        skipped = count.skippedMissing;
      } else {
        values = platform::countDataFile(path, observer);
      }
    } catch (const platform::RunCancelled&) {
      // A stopped count reports nothing: either a newer count has taken over or the dialog is
      // closing.
      return;
    } catch (const platform::DataFileError& error) {
      // This error also carries where the problem lies, so it is caught before the general case,
      // which has just the message.
      problem = fromUtf8(platform::errorDetailText(error.detail()) + " – " +
                         platform::messageBoxText(error.what()));
    } catch (const std::exception& error) {
      problem = fromUtf8(platform::messageBoxText(error.what()));
    }
    // Queued, so showCount runs on the window's thread. A blocking call would deadlock with
    // stopCount, which waits for this thread while holding up that event loop.
    QMetaObject::invokeMethod(
        this,
        [this, generation, values, skipped, problem] {
          showCount(generation, values, skipped, problem);
        },
        Qt::QueuedConnection);
  });
}

void ImportDialog::showCount(unsigned generation, std::int64_t values, std::int64_t skipped,
                             const QString& problem) {
  // A count may finish and post its result just before the choice changes. Then join() has nothing
  // left to stop, and a result of generation 3 arrives when generation_ is already 4.
  if (generation != generation_) return;
  counting_ = false;
  if (!problem.isEmpty()) {
    count_->setText("Die Datei kann so nicht gelesen werden:");
    problem_->setText(problem);
    open_->setEnabled(false);
    return;
  }
  QString text = fromUtf8(platform::integerText(values)) + " Werte gelesen";
  if (skipped > 0)
    text += ", " + fromUtf8(platform::integerText(skipped)) + " fehlende übersprungen";
  count_->setText(text);
  problem_->setText("Kein Problem gefunden.");
}

std::optional<ImportChoice> chooseImport(QWidget* parent, const QString& path,
                                         const FileHead& head) {
  // The key comes from the file's head, not from what the user picks, so the same file finds its
  // choice again even when the guessed delimiter was corrected.
  const QString key = importShapeKey(head);
  ImportDialog dialog(path, head, rememberedImport(key), parent);
  // Cancelling leaves the stored choice as it was.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const ImportChoice choice = dialog.choice();
  rememberImport(key, choice);
  return choice;
}

}  // namespace desktop
