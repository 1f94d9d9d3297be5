// gasrun's window as a tool, on the off-screen platform: its menus (no
// data file to open, no view options), Enter in a field, the result line
// with the folder of out.txt, the export of the tests, and the previous
// drawing under a veil while a new run simulates.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/form_window.h"
#include "desktop/tests/recorded_dialogs.h"
#include "desktop/tests/window_wait.h"
#include "gasrun/app/gasrun_program.h"
#include "shell/tests/file_content.h"

namespace gasrun::app {
namespace {

using desktop::FormWindow;
namespace testing = desktop::testing;

class GasrunMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    outPath_ = directory_.filePath("out.txt").toStdString();
    openIntervalFile(program_, outPath_);
    window_ = std::make_unique<FormWindow>(gasrunProgram(program_));
    window_->setErrorPresenter([this](const std::string& text) { messages_.push_back(text); });
    window_->setDialogs(recorded_.dialogs());
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  QLineEdit* edit(const char* name) const {
    return qobject_cast<QLineEdit*>(window_->control(name));
  }
  QPushButton* button1() const { return qobject_cast<QPushButton*>(window_->control("Button1")); }

  void type(const char* name, const QString& text) {
    edit(name)->selectAll();
    QTest::keyClick(edit(name), Qt::Key_Backspace);
    QTest::keyClicks(edit(name), text);
  }

  QTemporaryDir directory_;
  std::string outPath_;
  GasrunProgram program_;
  std::unique_ptr<FormWindow> window_;
  testing::RecordedDialogs recorded_;
  std::vector<std::string> messages_;
};

TEST_F(GasrunMenus, FileAndHelpOnlyAndNoFileToOpen) {
  const QList<QAction*> menus = window_->menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), "&Datei");
  EXPECT_EQ(menus[1]->text(), "&Hilfe");
  EXPECT_EQ(window_->actions().open, nullptr);
  EXPECT_FALSE(window_->acceptDrops());
  ASSERT_NE(window_->actions().folder, nullptr);
  EXPECT_EQ(window_->actions().folder->text(), "Ordner &wählen...");
  EXPECT_EQ(window_->actions().about->text(), "Ü&ber gasrun");
  EXPECT_EQ(window_->windowTitle(),
            "Überprüfung auf das Vorliegen unabhängiger identisch exponentialverteilter Daten")
      << "no data file in the title";
}

TEST_F(GasrunMenus, EnterInAFieldRunsAndTheResultLineSaysWhatTheRunFound) {
  // The program writes out.txt in its working directory (this test's
  // interval file lies elsewhere).
  EXPECT_EQ(window_->resultLine().location(),
            "out.txt in " + desktop::displayFolder(QDir::currentPath()));
  EXPECT_TRUE(window_->resultLine().result().isEmpty());
  type("Edit2", "3000");
  QTest::keyClick(edit("Edit2"), Qt::Key_Enter);  // the keypad's Enter
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  ASSERT_EQ(program_.result.eventCount, 3000);
  const int collisions = *program_.result.collisions;
  EXPECT_EQ(collisions + *program_.result.reflections, 3000);
  EXPECT_TRUE(window_->resultLine().result().startsWith(
      QString("%1 Kollisionen, %2 Reflexionen; ").arg(collisions).arg(3000 - collisions)))
      << window_->resultLine().result().toStdString();
  EXPECT_TRUE(window_->resultLine().isVisible());

  type("Edit1", "abc");
  QTest::keyClick(edit("Edit1"), Qt::Key_Return);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  EXPECT_EQ(window_->resultLine().result(), "Fehler: 'abc' ist kein gültiger Gleitkommawert.");
}

TEST_F(GasrunMenus, ExportWritesOneCsvRowPerTestByT) {
  type("Edit2", "20000");
  QTest::mouseClick(button1(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  recorded_.chosenFile = directory_.filePath("tests.csv");
  window_->actions().exportResults->trigger();
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  const std::vector<std::string> lines =
      shell::testing::linesOf(shell::testing::contentOf(recorded_.chosenFile.toStdString()));
  ASSERT_EQ(lines.size(), program_.result.tests.size() + 1);
  ASSERT_GE(lines.size(), 3u) << "20000 events reach t = 2 and 3 at least";
  EXPECT_EQ(lines[0], "t,k,statistic,p,inside");
  // k = K div t for K collisions.
  const int collisions = *program_.result.collisions;
  EXPECT_EQ(lines[1].rfind("2," + std::to_string(collisions / 2) + ",", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("3," + std::to_string(collisions / 3) + ",", 0), 0u) << lines[2];
}

TEST_F(GasrunMenus, ThePreviousDrawingIsVeiledUntilTheNewRunClearsIt) {
  QTest::mouseClick(button1(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  // (80, 405): a line of the event table, black in the drawing.
  const QPoint tableLine(80, 405);
  const QColor black(0, 0, 0);
  ASSERT_EQ(window_->image().pixelColor(tableLine), black);
  EXPECT_EQ(window_->client()->grab().toImage().pixelColor(tableLine), black);

  // A long run: while it simulates, the old drawing is still the image,
  // but the window shows it veiled.
  type("Edit2", "2000000");
  QTest::mouseClick(button1(), Qt::LeftButton);
  const auto* label = window_->findChild<QLabel*>("ProgressLabel");
  ASSERT_TRUE(testing::waitUntil([&] { return label->text().startsWith("Ereignisse "); }));
  EXPECT_EQ(window_->image().pixelColor(tableLine), black);
  const QColor veiled = window_->client()->grab().toImage().pixelColor(tableLine);
  EXPECT_NE(veiled, black);
  EXPECT_GT(veiled.lightness(), 128) << "mostly the background";
  QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  EXPECT_NE(window_->client()->grab().toImage().pixelColor(tableLine), black)
      << "a stopped run leaves the old drawing marked as old";

  // A run that draws lifts the veil.
  type("Edit2", "1000");
  QTest::mouseClick(button1(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  EXPECT_EQ(window_->client()->grab().toImage().pixelColor(tableLine), black);
}

// "Ordner wählen...": out.txt in the chosen folder takes the next runs,
// its earlier results kept first, and the result line says where and what.
TEST_F(GasrunMenus, ChoosingAFolderMovesTheWorkThere) {
  const QString before = QDir::currentPath();
  const QTemporaryDir other;
  const QString otherOut = QDir(other.path()).filePath("out.txt");
  {
    QFile earlier(otherOut);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write(" 1.00000000000000E-0009\r\n");
  }
  recorded_.chosenFile = other.path();
  window_->actions().folder->trigger();
  const QString now = QDir::currentPath();
  QDir::setCurrent(before);  // the test process's own folder, whatever follows
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(recorded_.starts, std::vector<QString>{before}) << "the dialog starts where it works";
  EXPECT_EQ(QFileInfo(now).canonicalFilePath(), QFileInfo(other.path()).canonicalFilePath());
  EXPECT_EQ(window_->resultLine().location(), "out.txt in " + desktop::displayFolder(now));
  EXPECT_EQ(window_->resultLine().result(),
            "Die Ergebnisse, die out.txt enthielt, sind als out.txt.~1~ gesichert.");
  EXPECT_EQ(shell::testing::contentOf(otherOut.toStdString() + ".~1~"),
            " 1.00000000000000E-0009\r\n");

  type("Edit2", "2000");
  QTest::mouseClick(button1(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  EXPECT_EQ(QFileInfo(otherOut).size(), *program_.result.collisions * 25) << "the run's lines";
  EXPECT_EQ(QFileInfo(QString::fromStdString(outPath_)).size(), 0) << "nothing in the old file";
}

// A folder that cannot take out.txt: the message says so, and the work
// stays where it was.
TEST_F(GasrunMenus, AFolderThatCannotBeUsedLeavesTheWorkWhereItWas) {
  const QString before = QDir::currentPath();
  recorded_.chosenFile = directory_.filePath("missing");
  window_->actions().folder->trigger();
  EXPECT_EQ(QDir::currentPath(), before);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("im Ordner"), std::string::npos) << messages_[0];
  type("Edit2", "1000");
  QTest::mouseClick(button1(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  EXPECT_GT(QFileInfo(QString::fromStdString(outPath_)).size(), 0) << "the old file takes the run";
}

}  // namespace
}  // namespace gasrun::app
