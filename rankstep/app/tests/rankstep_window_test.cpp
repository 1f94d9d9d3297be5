// rankstep's window on the off-screen platform: the form, typing into
// Edit1, pressing Button1, the chart in the client area, and Escape during
// a long run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "desktop/form_window.h"
#include "desktop/tests/window_wait.h"
#include "platform/draw_log.h"
#include "rankstep/app/rankstep_program.h"
#include "shell/tests/file_content.h"

namespace rankstep::app {
namespace {

using desktop::FormWindow;
namespace testing = desktop::testing;

const QColor kRedColor(255, 0, 0);
const QColor kBlackColor(0, 0, 0);

// 1251 values by default: two tests, at n = 1000 and 1250.
std::string dataFile(const QTemporaryDir& directory, int values = 1251) {
  // The file name is fixed, so a second call in the same directory replaces the series under the
  // path the program already has.
  const std::string path = directory.filePath("in.txt").toStdString();
  std::ofstream file(path);
  // The values lie in 0 to 1008 and repeat after 1009 entries: i = 1 gives 856, i = 2 gives 703.
  // The counter is a long long because a million times 7919 exceeds 32 bits.
  for (long long i = 1; i <= values; ++i) file << i * 7919 % 1009 << '\n';
  return path;
}

// window_ is declared after directory_ and program_, so it is destroyed before them.
class RankstepWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.input = dataFile(directory_);
    window_ = std::make_unique<FormWindow>(rankstepProgram(program_));
    window_->setErrorPresenter([this](const std::string& text) { messages_.push_back(text); });
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  QLineEdit* edit1() const { return qobject_cast<QLineEdit*>(window_->control("Edit1")); }
  QPushButton* button1() const { return qobject_cast<QPushButton*>(window_->control("Button1")); }

  // Replaces the text by key events, as a user would, which reaches the change handler that fills
  // vectorLengthText. An empty text leaves the field empty after the Backspace.
  void type(const QString& text) {
    edit1()->selectAll();
    QTest::keyClick(edit1(), Qt::Key_Backspace);
    QTest::keyClicks(edit1(), text);
  }

  // Clicks and waits for the run's end. A failed assertion here leaves only this helper; the
  // calling test goes on.
  void press() {
    QTest::mouseClick(button1(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitForRunEnd(*window_));
  }

  QTemporaryDir directory_;
  RankstepProgram program_;
  RankstepState& state_ = program_.state;
  std::unique_ptr<FormWindow> window_;
  std::vector<std::string> messages_;
};

TEST_F(RankstepWindow, FormAsStored) {
  EXPECT_EQ(window_->windowTitle(), "Berechnung Permuationstests in 250er Schritten – in.txt");
  // The client area is 700 x 389 less the frame; the window is taller by
  // the menu bar above it and the result line below it, which the drawing
  // never reaches.
  const int bar = window_->menuBar()->height();
  EXPECT_GT(bar, 0);
  EXPECT_EQ(window_->client()->geometry(), QRect(0, bar, 692, 362));
  const QRect line = window_->resultLine().geometry();
  EXPECT_EQ(line.top(), bar + 362);
  EXPECT_EQ(window_->size(), QSize(692, bar + 362 + line.height()));
  EXPECT_EQ(window_->pos(), QPoint(203, 217));
  EXPECT_EQ(window_->image().size(), QSize(692, 362));

  ASSERT_NE(edit1(), nullptr);
  ASSERT_NE(button1(), nullptr);
  EXPECT_EQ(edit1()->geometry(), QRect(24, 8, 25, 21));
  EXPECT_EQ(edit1()->text(), "2");
  EXPECT_EQ(button1()->geometry(), QRect(560, 8, 113, 25));
  EXPECT_EQ(button1()->text(), "Berechnen");
  QWidget* label = window_->control("Label1");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->pos(), QPoint(56, 16));
  EXPECT_EQ(button1()->nextInFocusChain(), edit1()) << "tab order: Button1, then Edit1";
  EXPECT_EQ(QApplication::focusWidget(), edit1()) << "the field has the focus at start";

  EXPECT_TRUE(state_.vectorLengthText.empty()) << "the initial text raises no change handler";
}

TEST_F(RankstepWindow, TypedLengthDrawsTheChartThatStaysOnTheWindow) {
  type("5");
  EXPECT_EQ(state_.vectorLengthText, "5");
  press();
  EXPECT_TRUE(messages_.empty());

  // For t = 5 the red line stands at x = 61 from y = 120 down to the axis.
  const QImage shown = window_->client()->grab().toImage();
  // Ten samples, y = 121 to 229, that miss the band lines at 150 and 200. The 61 comes from 5 *
  // 120 * 5 / 250 + 49 = 12 + 49.
  for (int y = 121; y < 230; y += 12) EXPECT_EQ(shown.pixelColor(61, y), kRedColor) << y;
  for (int x = 51; x < 505; x += 50) {
    EXPECT_EQ(shown.pixelColor(x, 150), kBlackColor) << "upper band line at " << x;
    EXPECT_EQ(shown.pixelColor(x, 200), kBlackColor) << "lower band line at " << x;
  }
  // Counts pure red pixels where the summary stands, well below the end of the red line at y =
  // 230.
  int redSummaryPixels = 0;
  for (int y = 310; y < 340; ++y)
    for (int x = 50; x < 450; ++x) redSummaryPixels += shown.pixelColor(x, y) == kRedColor;
  EXPECT_GT(redSummaryPixels, 100) << "the summary in red";

  // Hidden and shown again, the window paints the same drawing.
  window_->hide();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // Nothing was pressed in between, so an equal picture means that the drawing was kept, not
  // calculated again.
  EXPECT_EQ(window_->client()->grab().toImage(), shown);
}

TEST_F(RankstepWindow, AnErrorClearsTheWindowAndShowsItsMessage) {
  // The field is untouched, so vectorLengthText is still empty and the run takes t = 2. Its chart
  // gives the failing run something to erase.
  press();
  ASSERT_TRUE(messages_.empty());
  type("abc");
  press();
  EXPECT_EQ(messages_, std::vector<std::string>{"'abc' ist kein gültiger Gleitkommawert."});
  const QImage image = window_->image();
  // (49, 125) lay on the first chart's red line, as 5 * 2 * 2 / 250 is 0 in integers and 0 + 49 =
  // 49. The failing run clears the canvas before it evaluates the length and ends before the
  // frame, so the pixel must match the background.
  EXPECT_EQ(image.pixelColor(49, 125), image.pixelColor(0, 0)) << "the earlier chart is erased";

  // The window waits for the next press, which runs normally.
  type("");
  press();
  // The one message is still that of the failed run; the empty field adds none.
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(window_->image().pixelColor(49, 125), kRedColor) << "t = 2: red line at x = 49";
}

TEST_F(RankstepWindow, EscapeDuringTheTestsKeepsTheDrawingSoFarAndTheNextRunWorks) {
  // A million values: t = 9 takes thousands of tests, each costing at
  // least its 9! classes, so the run is still testing when Escape comes.
  dataFile(directory_, 1000000);
  std::ostringstream log;
  // The log keeps the drawing operations as text in their order, so the test can tell what was
  // drawn last, which the image cannot show.
  platform::DrawLogCanvas logCanvas(log);
  window_->addCanvas(logCanvas);
  const auto* bar = window_->findChild<QProgressBar*>("ProgressBar");
  const auto* label = window_->findChild<QLabel*>("ProgressLabel");

  type("9");
  // Clicks directly, because press() would wait for the run's end and leave no moment for Escape.
  QTest::mouseClick(button1(), Qt::LeftButton);
  // Both conditions together place the Escape inside the tests, after the frame is drawn and the
  // file is read.
  ASSERT_TRUE(
      testing::waitUntil([&] { return label->text().startsWith("Tests ") && bar->value() > 0; }));
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  EXPECT_TRUE(messages_.empty());

  const auto summaries = [&log] {
    const std::vector<std::string> lines = shell::testing::linesOf(log.str());
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind("text 50 310 Berechnungen wurden für", 0) == 0;
    });
  };
  const std::vector<std::string> stopped = shell::testing::linesOf(log.str());
  ASSERT_FALSE(stopped.empty());
  const std::string axisNote =
      "text 50 260 Anzahl berücksichtigte Daten n (Start mit 1000 Daten; Datensatz x wird "
      "jeweils um 250 Daten erweitert)";
  EXPECT_NE(std::find(stopped.begin(), stopped.end(), axisNote), stopped.end()) << "the frame";
  EXPECT_EQ(stopped.back().rfind("line ", 0), 0u) << "the run stopped within its chart line";
  EXPECT_EQ(summaries(), 0);
  for (int x = 51; x < 505; x += 50)
    EXPECT_EQ(window_->image().pixelColor(x, 150), kBlackColor) << "the frame stays at " << x;

  type("2");
  press();
  EXPECT_TRUE(messages_.empty());
  // The log still holds the stopped run, which left no summary, so the single one found belongs to
  // this run.
  EXPECT_EQ(summaries(), 1) << "the next run completes";
}

TEST_F(RankstepWindow, EscapeEndsTheWaitForAFifoThatNobodyWrites) {
  const std::string fifo = directory_.filePath("fifo").toStdString();
  // Opening a FIFO for reading normally blocks until a writer opens it, so the run stays in its
  // reading step until Escape.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  program_.input = fifo;
  // The window is built anew from the changed program. The error presenter was set on the old
  // window and has to be set again.
  window_ = std::make_unique<FormWindow>(rankstepProgram(program_));
  window_->setErrorPresenter([this](const std::string& text) { messages_.push_back(text); });
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const auto* label = window_->findChild<QLabel*>("ProgressLabel");

  QTest::mouseClick(button1(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil([&] { return label->text().startsWith("Datei lesen"); }));
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  EXPECT_TRUE(messages_.empty()) << "a stopped run shows no message";
}

}  // namespace
}  // namespace rankstep::app
