// The import dialog: how the window reads a data file that looks like a
// table, chosen as in a spreadsheet's text import.
//
// It shows the first rows as a table and lets the user choose the column
// (by its header's name), the delimiter, the decimal separator, whether the
// first row is a header and whether missing cells are skipped, or every
// value row by row as one series. What it chose is counted live on a
// thread of its own through the program's readers, over the whole file:
// the number of values read and the first problem with its line. The
// first choice is what the readers find in the file, or what the user
// chose last for a file of the same shape (delimiter, number of columns,
// header), kept in the user's settings.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "platform/table_file.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace desktop {

// What the user chose for a data file.
struct ImportChoice {
  std::optional<platform::TableOptions> table;  // none: every value, row by row
  friend bool operator==(const ImportChoice&, const ImportChoice&) = default;
};

// The first bytes of a file, as the table reader holds them to find its
// layout. Only a regular file is read: a pipe or a device is never read on
// the window's thread.
struct FileHead {
  std::string bytes;      // at most platform::kTableSampleBytes
  bool complete = false;  // the whole file
  bool readable = false;  // a regular file that could be read
};
FileHead fileHead(const QString& path);

// Whether the window asks how to read the file: it looks like a table.
bool asksHowToRead(const FileHead& head);

// The settings' key under which the choice for files of this shape is kept:
// the delimiter found, the number of columns and the header's cells.
QString importShapeKey(const FileHead& head);
std::optional<ImportChoice> rememberedImport(const QString& key);
void rememberImport(const QString& key, const ImportChoice& choice);

class ImportDialog : public QDialog {
 public:
  // `initial`: the choice to start from; none: what the readers find.
  ImportDialog(const QString& path, const FileHead& head,
               const std::optional<ImportChoice>& initial, QWidget* parent = nullptr);
  // Stops the count and waits for it.
  ~ImportDialog() override;

  ImportChoice choice() const;

  // The controls, for the tests.
  QComboBox* columnBox() const { return column_; }
  QComboBox* delimiterBox() const { return delimiter_; }
  QComboBox* decimalBox() const { return decimal_; }
  QCheckBox* headerBox() const { return header_; }
  QCheckBox* skipMissingBox() const { return skipMissing_; }
  QTableWidget* preview() const { return preview_; }
  QLabel* countLabel() const { return count_; }
  QLabel* problemLabel() const { return problem_; }
  QPushButton* openButton() const { return open_; }
  // True while the values of the present choice are being counted.
  bool counting() const { return counting_; }

 private:
  void fillColumns();
  void showPreview();
  void choiceChanged();
  void startCount();
  void stopCount();
  void showCount(unsigned generation, std::int64_t values, std::int64_t skipped,
                 const QString& problem);
  platform::Delimiter chosenDelimiter() const;

  QString path_;
  FileHead head_;
  QComboBox* column_ = nullptr;
  QComboBox* delimiter_ = nullptr;
  QComboBox* decimal_ = nullptr;
  QCheckBox* header_ = nullptr;
  QCheckBox* skipMissing_ = nullptr;
  QTableWidget* preview_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* problem_ = nullptr;
  QPushButton* open_ = nullptr;
  bool filling_ = false;  // the controls are being set, not changed by the user
  bool counting_ = false;

  // The count's thread; a new choice stops it and starts another. Results
  // of an earlier choice are dropped by their generation.
  std::thread counter_;
  std::atomic<bool> stopCounting_{false};
  unsigned generation_ = 0;
};

// Shows the dialog, starting from the choice remembered for files of the
// same shape, and remembers what the user chose; none when the user cancels.
std::optional<ImportChoice> chooseImport(QWidget* parent, const QString& path,
                                         const FileHead& head);

}  // namespace desktop
