// The import dialog on real files, off screen: what it finds, its preview,
// the live count with the first problem, the choice it returns, and the
// choice remembered for a file of the same shape.
#include "desktop/import_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

namespace desktop {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder for real files. The process id in its name keeps test processes that
// run at the same time apart.
class ImportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("import_dialog_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  QString write(const std::string& name, const std::string& text) {
    // Binary mode keeps "\r\n" and "\n" exactly as given. The temporary stream closes at the end
    // of the statement, so the file is complete before its path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return QString::fromStdString((dir_ / name).string());
  }
  // Waits up to 60 seconds for the count to end, handling events meanwhile, and returns false if
  // it does not. Call it after each change of a choice and before reading the count or the
  // problem, which otherwise may belong to the choice before.
  static bool counted(const ImportDialog& dialog) {
    return QTest::qWaitFor([&dialog] { return !dialog.counting(); }, 60000);
  }
  fs::path dir_;
};

// A German spreadsheet's export: ';', decimal commas, a header, and one
// cell marked missing in 3000 rows.
std::string germanTable() {
  std::string text = "Datum;Zeit;Wert\r\n";
  for (int i = 1; i <= 3000; ++i)
    text += "01.02.2026;12:" + std::to_string(i % 60) + ";" +
            (i == 57 ? std::string("NA") : std::to_string(i) + ",5") + "\r\n";
  return text;
}

TEST_F(ImportDialogTest, FindsTheTableCountsLiveAndTellsTheFirstProblem) {
  const QString path = write("export.csv", germanTable());
  const FileHead head = fileHead(path);
  ASSERT_TRUE(head.readable);
  EXPECT_FALSE(head.complete) << "more than the first rows";
  EXPECT_TRUE(asksHowToRead(head));

  // Without a remembered choice the dialog starts from what it finds in the file's head.
  ImportDialog dialog(path, head, std::nullopt);
  EXPECT_EQ(dialog.delimiterBox()->currentText(), "Semikolon ( ; )");
  EXPECT_EQ(dialog.decimalBox()->currentIndex(), 1) << "decimal commas";
  EXPECT_TRUE(dialog.headerBox()->isChecked());
  EXPECT_EQ(dialog.columnBox()->currentText(), "3: Wert") << "the last column, by its name";
  EXPECT_EQ(dialog.columnBox()->count(), 4) << "three columns and every value row by row";
  QTableWidget* preview = dialog.preview();
  ASSERT_EQ(preview->columnCount(), 3);
  // The preview stops at 20 of the 3000 rows. The header supplies the column titles and is no row,
  // so row 0 holds the first data line with "1,5".
  EXPECT_EQ(preview->rowCount(), 20);
  EXPECT_EQ(preview->horizontalHeaderItem(0)->text(), "1: Datum");
  EXPECT_EQ(preview->item(0, 2)->text(), "1,5");
  EXPECT_TRUE(preview->selectionModel()->isColumnSelected(2, {})) << "the chosen column";

  ASSERT_TRUE(counted(dialog));
  EXPECT_EQ(dialog.problemLabel()->text(), "Zeile 58, Spalte 3: 'NA' – Fehlender Wert.");
  // A single problem anywhere in the column keeps the file from being opened.
  EXPECT_FALSE(dialog.openButton()->isEnabled());

  // Skipping turns the missing cell from a problem into a count: 3000 rows less 1 leave 2999
  // values.
  dialog.skipMissingBox()->setChecked(true);
  ASSERT_TRUE(counted(dialog));
  EXPECT_EQ(dialog.countLabel()->text(), "2999 Werte gelesen, 1 fehlende übersprungen");
  EXPECT_TRUE(dialog.openButton()->isEnabled());

  // Another column, another decimal separator: counted again.
  dialog.decimalBox()->setCurrentIndex(0);
  ASSERT_TRUE(counted(dialog));
  EXPECT_EQ(dialog.problemLabel()->text(),
            "Zeile 2, Spalte 3: '1,5' – Ungültige numerische Eingabe.");
  // Entry 3 follows the three columns. Lines are not split at the delimiter now, so its box is
  // disabled, the message names no column, and even the header line is read as a value.
  dialog.columnBox()->setCurrentIndex(3);  // every value, row by row
  EXPECT_FALSE(dialog.delimiterBox()->isEnabled());
  ASSERT_TRUE(counted(dialog));
  EXPECT_EQ(dialog.problemLabel()->text(),
            "Zeile 1: 'Datum;Zeit;Wert' – Ungültige numerische Eingabe.");

  // Back to the third column and decimal commas. The missing cells are still skipped from above,
  // and the semicolon has outlasted the change to whole rows, so both belong to the expected
  // choice.
  dialog.columnBox()->setCurrentIndex(2);
  dialog.decimalBox()->setCurrentIndex(1);
  platform::TableOptions expected;
  expected.columnNumber = 3;
  expected.delimiter = platform::Delimiter::semicolon;
  expected.decimalComma = true;
  expected.header = true;
  expected.skipMissing = true;
  EXPECT_EQ(dialog.choice(), (ImportChoice{expected}));
}

TEST_F(ImportDialogTest, AnotherDelimiterSplitsThePreviewAnew) {
  // The header has two names but the rows have three fields, so the names move one column to the
  // right and "y" heads the third.
  const QString path = write("r.txt", "\"x\" \"y\"\n\"1\" 0.5 7\n\"2\" 0.25 8\n");
  ImportDialog dialog(path, fileHead(path), std::nullopt);
  EXPECT_EQ(dialog.delimiterBox()->currentText(), "Leerzeichen und Tabulatoren");
  EXPECT_EQ(dialog.columnBox()->currentText(), "3: y") << "R's header: names after the row names";
  ASSERT_TRUE(counted(dialog));
  EXPECT_EQ(dialog.countLabel()->text(), "2 Werte gelesen");
  dialog.delimiterBox()->setCurrentIndex(2);  // ','
  // The text has no comma, so each line stays whole: one column, and two entries with the one for
  // every value row by row.
  EXPECT_EQ(dialog.preview()->columnCount(), 1);
  EXPECT_EQ(dialog.columnBox()->count(), 2);
}

TEST_F(ImportDialogTest, AChoiceIsRememberedForFilesOfTheSameShape) {
  const QString first = write("first.csv", "a,b,c\n1,2,3\n4,5,6\n");
  const QString same = write("same.csv", "a,b,c\n7,8,9\n");
  const QString other = write("other.csv", "a,b,d\n7,8,9\n");
  const FileHead head = fileHead(first);
  // The key depends on neither the values nor the number of rows, but a single changed column
  // name, "d" for "c", gives another.
  EXPECT_EQ(importShapeKey(head), importShapeKey(fileHead(same)));
  EXPECT_NE(importShapeKey(head), importShapeKey(fileHead(other)));
  // Holds only if no earlier test has left a choice under this key.
  EXPECT_FALSE(rememberedImport(importShapeKey(head)));

  platform::TableOptions second;
  second.columnNumber = 2;
  second.delimiter = platform::Delimiter::comma;
  second.header = true;
  rememberImport(importShapeKey(head), ImportChoice{second});
  // Looked up by the second file's key, though the choice was stored under the first's.
  const std::optional<ImportChoice> remembered = rememberedImport(importShapeKey(fileHead(same)));
  ASSERT_TRUE(remembered);
  EXPECT_EQ(*remembered, ImportChoice{second});
  ImportDialog dialog(same, fileHead(same), remembered);
  // The remembered choice goes before the dialog's own finding.
  EXPECT_EQ(dialog.columnBox()->currentText(), "2: b");
  EXPECT_EQ(dialog.choice(), ImportChoice{second});

  // A choice without table options is still a stored choice: it replaces the former one and comes
  // back as a value, unlike the empty result for an unknown shape.
  rememberImport(importShapeKey(head), ImportChoice{});
  EXPECT_EQ(rememberedImport(importShapeKey(head)), ImportChoice{}) << "every value row by row";
}

TEST_F(ImportDialogTest, OnlyRegularFilesAreLookedAt) {
  EXPECT_FALSE(fileHead(write("empty.txt", "")).readable);
  // This device never ends, so reading it to its end would never finish.
  EXPECT_FALSE(fileHead("/dev/zero").readable);
  const QString numbers = write("numbers.txt", "1.5\n2.5\n");
  EXPECT_TRUE(fileHead(numbers).complete);
  EXPECT_FALSE(asksHowToRead(fileHead(numbers))) << "numbers one a line: no dialog";
}

}  // namespace
}  // namespace desktop
