// rankstep's window as a tool, on the off-screen platform: the menus and
// their shortcuts (open a data file, save the picture as PNG, SVG and PDF,
// copy it, export the results, the fitted chart, the guide and "Über
// rankstep"), a file dropped onto the window, Enter in the field, the
// result line, and the menus while a run lasts. The dialogs are replaced
// by recorded answers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <sstream>

#include "desktop/form_window.h"
#include "desktop/tests/recorded_dialogs.h"
#include "desktop/tests/window_wait.h"
#include "platform/draw_log.h"
#include "rankstep/app/rankstep_program.h"
#include "shell/tests/file_content.h"

namespace rankstep::app {
namespace {

using desktop::FormWindow;
namespace testing = desktop::testing;

// `values` numbers, one a line: with more than 1000 of them, one test per
// 250 values below their count.
std::string writeSeries(const QString& path, int values) {
  std::ofstream file(path.toStdString());
  for (long long i = 1; i <= values; ++i) file << i * 7919 % 1009 << '\n';
  return path.toStdString();
}

QImage rgb(const QImage& image) {
  return image.convertToFormat(QImage::Format_RGB32);
}

class RankstepMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    // 1251 values: two tests, at n = 1000 and 1250.
    program_.input = writeSeries(directory_.filePath("in.txt"), 1251);
    window_ = std::make_unique<FormWindow>(rankstepProgram(program_));
    window_->setErrorPresenter([this](const std::string& text) { messages_.push_back(text); });
    window_->setDialogs(recorded_.dialogs());
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  QLineEdit* edit1() const { return qobject_cast<QLineEdit*>(window_->control("Edit1")); }
  QPushButton* button1() const { return qobject_cast<QPushButton*>(window_->control("Button1")); }
  const desktop::WindowActions& actions() const { return window_->actions(); }
  QString resultText() const { return window_->resultLine().result(); }

  void type(const QString& text) {
    edit1()->selectAll();
    QTest::keyClick(edit1(), Qt::Key_Backspace);
    QTest::keyClicks(edit1(), text);
  }

  void press() {
    QTest::mouseClick(button1(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitForRunEnd(*window_));
  }

  // A shortcut as the window system delivers it, through the shortcut map.
  void shortcut(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QTest::keyClick(window_->windowHandle(), key, modifiers);
  }

  QString path(const QString& name) const { return directory_.filePath(name); }

  QTemporaryDir directory_;
  RankstepProgram program_;
  std::unique_ptr<FormWindow> window_;
  testing::RecordedDialogs recorded_;
  std::vector<std::string> messages_;
};

TEST_F(RankstepMenus, TheMenusHoldTheCommandsWithTheirShortcuts) {
  const QList<QAction*> menus = window_->menuBar()->actions();
  ASSERT_EQ(menus.size(), 3);
  EXPECT_EQ(menus[0]->text(), "&Datei");
  EXPECT_EQ(menus[1]->text(), "&Ansicht");
  EXPECT_EQ(menus[2]->text(), "&Hilfe");
  QStringList file;
  for (QAction* a : menus[0]->menu()->actions())
    file << (a->isSeparator() ? "-" : a->text() + " " + a->shortcut().toString());
  EXPECT_EQ(file, QStringList({"&Öffnen... Ctrl+O", "Bild &speichern unter... Ctrl+S",
                               "Bild &kopieren Ctrl+C", "&Ergebnisse exportieren... ", "-",
                               "&Beenden Ctrl+Q"}));
  EXPECT_EQ(actions().folder, nullptr) << "rankstep works in no folder of its own";
  EXPECT_EQ(actions().viewOptions.at(0)->text(), "Achsen an die Daten &anpassen");
  EXPECT_EQ(actions().about->text(), "Ü&ber rankstep");

  // The drawing's context menu offers the same commands.
  const QList<QAction*> context = window_->client()->actions();
  EXPECT_EQ(window_->client()->contextMenuPolicy(), Qt::ActionsContextMenu);
  for (QAction* a :
       {actions().open, actions().savePicture, actions().copyPicture, actions().exportResults,
        actions().viewOptions.at(0), actions().guide, actions().about, actions().quit})
    EXPECT_TRUE(context.contains(a)) << a->text().toStdString();
}

TEST_F(RankstepMenus, OpenReadsTheChosenFileAndTheWindowNamesIt) {
  QDir(directory_.path()).mkdir("series");
  recorded_.chosenFile = path("series/gas.txt");
  writeSeries(recorded_.chosenFile, 1800);
  shortcut(Qt::Key_O);
  ASSERT_EQ(recorded_.starts.size(), 1u);
  EXPECT_EQ(recorded_.starts[0], directory_.path()) << "the dialog starts at the data file";
  EXPECT_EQ(window_->windowTitle(), "Berechnung Permuationstests in 250er Schritten – gas.txt");
  EXPECT_EQ(window_->resultLine().location(),
            "gas.txt in " + QDir::toNativeSeparators(path("series")));

  press();
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(program_.result.valueCount, 1800);
  // n = 1000, 1250, 1500, 1750: four tests below 1800 values.
  EXPECT_EQ(program_.result.testCount, 4);
  // The verdict is the test at the largest n.
  EXPECT_TRUE(resultText().startsWith("Test auf 1750 von 1800 Werten (t = 2, "))
      << resultText().toStdString();

  // A cancelled dialog changes nothing.
  recorded_.chosenFile.clear();
  actions().open->trigger();
  EXPECT_EQ(program_.dataPath(), path("series/gas.txt").toStdString());
}

// The message of a file error says which file and where it was looked for.
TEST_F(RankstepMenus, AFileErrorNamesTheFileAndItsFolder) {
  window_->openDataFile(path("missing.txt"));
  press();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Datei nicht gefunden.\n\nDatei: missing.txt\nOrdner: " +
                              QDir::toNativeSeparators(directory_.path()).toStdString());
  // An error that is not about the file names none.
  window_->openDataFile(path("in.txt"));
  type("abc");
  press();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[1], "'abc' ist kein gültiger Gleitkommawert.");
}

TEST_F(RankstepMenus, AFileDroppedOntoTheWindowBecomesTheDataFile) {
  const QString dropped = path("dropped.txt");
  writeSeries(dropped, 1300);
  const auto drop = [this](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(300, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent event(QPointF(300, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &event);
    return true;
  };
  EXPECT_TRUE(window_->acceptDrops());
  EXPECT_FALSE(edit1()->acceptDrops()) << "a file dropped onto the field goes to the window";
  EXPECT_FALSE(drop({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(path("in.txt"))}))
      << "two files at once";
  EXPECT_FALSE(drop({QUrl("https://example.org/data.txt")})) << "not a local file";
  EXPECT_FALSE(drop({QUrl::fromLocalFile(directory_.path())})) << "a folder";
  EXPECT_EQ(program_.dataPath(), path("in.txt").toStdString());

  ASSERT_TRUE(drop({QUrl::fromLocalFile(dropped)}));
  EXPECT_TRUE(window_->windowTitle().endsWith("– dropped.txt"));
  press();
  EXPECT_EQ(program_.result.valueCount, 1300);
}

// A file that looks like a table opens through the import dialog, from
// "Öffnen..." as from a drop; its choice is how the runs read the file. A
// cancelled dialog opens nothing; numbers one a line need no dialog.
TEST_F(RankstepMenus, ATableOpensThroughTheImportDialog) {
  const QString table = path("table.csv");
  {
    std::ofstream file(table.toStdString());
    file << "Nr;Wert\n";
    for (long long i = 1; i <= 1300; ++i) file << i << ";" << i * 7919 % 1009 << ",5\n";
  }
  recorded_.chosenFile = table;
  recorded_.importChoice.reset();  // cancelled
  shortcut(Qt::Key_O);
  ASSERT_EQ(recorded_.imports, std::vector<QString>{table});
  EXPECT_EQ(program_.dataPath(), path("in.txt").toStdString()) << "cancelled: nothing opened";

  platform::TableOptions second;
  second.columnNumber = 2;
  second.delimiter = platform::Delimiter::semicolon;
  second.decimalComma = true;
  second.header = true;
  recorded_.importChoice = desktop::ImportChoice{second};
  shortcut(Qt::Key_O);
  ASSERT_EQ(recorded_.imports.size(), 2u);
  EXPECT_TRUE(window_->windowTitle().endsWith("– table.csv"));
  press();
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(program_.result.valueCount, 1300);
  ASSERT_TRUE(program_.result.input);
  EXPECT_EQ(program_.result.input->columnName, "Wert");

  // Numbers one a line: opened at once, read as numbers.
  recorded_.chosenFile = path("in.txt");
  shortcut(Qt::Key_O);
  EXPECT_EQ(recorded_.imports.size(), 2u) << "no dialog";
  EXPECT_FALSE(program_.table) << "the table's choice goes with its file";
}

// A refused file's message box says where and what may help; the same file
// opened again goes through the import dialog, although its first rows
// (all the dialog looks at) hold numbers only.
TEST_F(RankstepMenus, ARefusedFileTellsLineTokenAndHintAndOpensInTheDialog) {
  {
    std::ofstream file(path("in.txt").toStdString());
    for (int i = 1; i <= 20000; ++i) file << i * 7919 % 100003 << (i == 19000 ? ",25" : "") << '\n';
  }
  press();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(
      messages_[0],
      "Ungültige numerische Eingabe.\n\nZeile 19000: '56488,25'\nEin Dezimalkomma? \"Öffnen...\" "
      "im Menü \"Datei\" liest Zahlen mit Dezimalkomma\n\nDatei: in.txt\nOrdner: " +
          QDir::toNativeSeparators(directory_.path()).toStdString());
  EXPECT_TRUE(
      resultText().startsWith("Fehler: Ungültige numerische Eingabe. (Zeile 19000: '56488,25')"))
      << resultText().toStdString();
  recorded_.chosenFile = path("in.txt");
  recorded_.importChoice.reset();
  shortcut(Qt::Key_O);
  EXPECT_EQ(recorded_.imports.size(), 1u) << "the file whose run asked for it";
}

TEST_F(RankstepMenus, EnterInTheFieldPressesTheButton) {
  type("3");
  QTest::keyClick(edit1(), Qt::Key_Return);
  EXPECT_TRUE(window_->running() || program_.result.t.has_value()) << "the run started";
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  EXPECT_EQ(program_.result.t, 3);
  EXPECT_EQ(program_.result.testCount, 2);
  EXPECT_EQ(resultText(), QString::fromStdString(program_.result.resultLine));
  EXPECT_TRUE(resultText().startsWith("Test auf 1250 von 1251 Werten (t = 3, "))
      << resultText().toStdString();
}

TEST_F(RankstepMenus, SavedPicturesAreTheWindowsDrawingInTheFormatOfTheirNames) {
  type("3");
  press();
  const QImage drawing = rgb(window_->image());

  // The drawing as drawn, and beneath it the result line.
  recorded_.chosenFile = path("chart.png");
  shortcut(Qt::Key_S);
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  const QImage saved = rgb(QImage(recorded_.chosenFile, "PNG"));
  EXPECT_EQ(saved, rgb(window_->picture()));
  ASSERT_GT(saved.height(), drawing.height());
  EXPECT_EQ(saved.copy(drawing.rect()), drawing);

  recorded_.chosenFile = path("chart.SVG");
  actions().savePicture->trigger();
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  const std::string svg = shell::testing::contentOf(recorded_.chosenFile.toStdString());
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("Testwerte"), std::string::npos) << "the chart's texts";
  EXPECT_NE(svg.find("Test auf 1250 von 1251 Werten"), std::string::npos) << "the result line";
  EXPECT_TRUE(QSvgRenderer(recorded_.chosenFile).isValid());

  recorded_.chosenFile = path("chart.pdf");
  actions().savePicture->trigger();
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  const std::string pdf = shell::testing::contentOf(recorded_.chosenFile.toStdString());
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);

  // No file for a name of another format or a folder that is not there;
  // the message says why, and no partial or temporary file is left.
  const QStringList before = QDir(directory_.path()).entryList(QDir::Files);
  for (const QString& name : {QString("chart.gif"), QString("missing/chart.png")}) {
    recorded_.chosenFile = path(name);
    actions().savePicture->trigger();
    EXPECT_FALSE(QFileInfo::exists(recorded_.chosenFile)) << name.toStdString();
  }
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[0].find("unbekannt"), std::string::npos) << messages_[0];
  EXPECT_NE(messages_[1].find("kann nicht geschrieben werden"), std::string::npos) << messages_[1];
  EXPECT_EQ(QDir(directory_.path()).entryList(QDir::Files), before);
}

TEST_F(RankstepMenus, CopyPutsThePictureOnTheClipboard) {
  press();
  QApplication::clipboard()->clear();
  shortcut(Qt::Key_C);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(rgb(QApplication::clipboard()->image()), rgb(window_->picture()));
  EXPECT_NE(data->data("image/svg+xml").indexOf("Testwerte"), -1);

  // In the field, Ctrl+C copies selected text, as fields do; without a
  // selection it copies the picture.
  QApplication::clipboard()->clear();
  edit1()->setFocus();
  edit1()->selectAll();
  QTest::keyClick(edit1(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "2");
  EXPECT_TRUE(QApplication::clipboard()->image().isNull());
  edit1()->deselect();
  shortcut(Qt::Key_C);
  EXPECT_EQ(rgb(QApplication::clipboard()->image()), rgb(window_->picture()));
}

TEST_F(RankstepMenus, ExportWritesTheReportAsJsonAndTheTestsAsCsv) {
  EXPECT_FALSE(actions().exportResults->isEnabled()) << "nothing to export before a run";
  type("3");
  press();
  ASSERT_TRUE(actions().exportResults->isEnabled());

  recorded_.chosenFile = path("results.json");
  actions().exportResults->trigger();
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  QJsonParseError error;
  const QJsonDocument report = QJsonDocument::fromJson(
      QByteArray::fromStdString(shell::testing::contentOf(recorded_.chosenFile.toStdString())),
      &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  const QJsonObject object = report.object();
  EXPECT_EQ(object["program"].toString(), "rankstep");
  EXPECT_EQ(object["t"].toInt(), 3);
  EXPECT_EQ(object["valueCount"].toInt(), 1251);
  ASSERT_EQ(object["tests"].toArray().size(), 2);
  EXPECT_EQ(object["tests"].toArray()[1].toObject()["n"].toInt(), 1250);
  EXPECT_TRUE(object["error"].isNull());

  recorded_.chosenFile = path("tests.csv");
  actions().exportResults->trigger();
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  const std::vector<std::string> lines =
      shell::testing::linesOf(shell::testing::contentOf(recorded_.chosenFile.toStdString()));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "n,k,statistic,p,inside,pTwoSided,pPermutation");
  // k = n div t.
  EXPECT_EQ(lines[1].rfind("1000,333,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("1250,416,", 0), 0u) << lines[2];

  recorded_.chosenFile = path("results.txt");
  actions().exportResults->trigger();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(recorded_.chosenFile));
}

// The choice redraws the last run's chart at once, from its kept tests:
// the very drawing a new run with that choice makes.
TEST_F(RankstepMenus, TheFittedChartIsAChoiceThatRedrawsAtOnce) {
  std::ostringstream log;
  platform::DrawLogCanvas logCanvas(log);
  window_->addCanvas(logCanvas);
  const auto drawing = [&log] {
    const std::string text = log.str();
    log.str({});
    return text;
  };
  QAction* fit = actions().viewOptions.at(0);
  EXPECT_TRUE(fit->isCheckable());
  EXPECT_FALSE(fit->isChecked());
  fit->trigger();
  EXPECT_TRUE(program_.fitChart);
  EXPECT_EQ(drawing(), "") << "nothing to redraw before a run";
  press();
  const std::string fittedRun = drawing();
  const QImage fittedImage = window_->image();
  fit->trigger();
  EXPECT_FALSE(program_.fitChart);
  const std::string fixedRedraw = drawing();
  EXPECT_NE(fixedRedraw, fittedRun);
  press();
  EXPECT_EQ(drawing(), fixedRedraw) << "the redraw is what a run draws";
  fit->trigger();
  EXPECT_EQ(drawing(), fittedRun);
  EXPECT_EQ(window_->image(), fittedImage);
  EXPECT_TRUE(fit->isChecked());
  EXPECT_EQ(program_.result.testCount, 2) << "no test ran again";
}

TEST_F(RankstepMenus, HelpOpensTheGuideAndSaysWhatTheProgramIsBuiltOn) {
  shortcut(Qt::Key_F1, Qt::NoModifier);
  ASSERT_NE(window_->helpWindow(), nullptr) << "the guide in a window of its own";
  EXPECT_TRUE(window_->helpWindow()->isVisible());
  EXPECT_EQ(window_->helpWindow()->windowTitle(), "Anleitung – rankstep");

  actions().about->trigger();
  EXPECT_EQ(recorded_.aboutTitle, "Über rankstep");
  for (const char* part :
       {"rankstep", "1.0.0", "Copyright © 2026 the gasrun and rankstep developers",
        "Lizenz: ", "Qt ", "LGPLv3", "Boost.Math", "Boost Software License 1.0"})
    EXPECT_TRUE(recorded_.aboutText.contains(part)) << part;
  EXPECT_TRUE(messages_.empty());
}

TEST_F(RankstepMenus, WhileARunLastsOnlyBeendenIsOfferedAndItStopsTheRunFirst) {
  // A million values with t = 9: a run of thousands of slow tests.
  writeSeries(path("in.txt"), 1000000);
  type("9");
  QTest::mouseClick(button1(), Qt::LeftButton);
  ASSERT_TRUE(window_->running());
  for (QAction* a : actions().idleOnly()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_TRUE(actions().quit->isEnabled());
  EXPECT_TRUE(resultText().isEmpty()) << "no result of the run before";

  // Enter and Ctrl+S are not taken meanwhile.
  recorded_.chosenFile = path("during.png");
  shortcut(Qt::Key_S);
  EXPECT_TRUE(recorded_.starts.empty());

  shortcut(Qt::Key_Q);
  EXPECT_EQ(recorded_.closeQuestions, 1) << "asked before the run is stopped";
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  EXPECT_FALSE(window_->isVisible()) << "closed once the run had stopped";
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(resultText().left(11), "Abgebrochen");
}

}  // namespace
}  // namespace rankstep::app
