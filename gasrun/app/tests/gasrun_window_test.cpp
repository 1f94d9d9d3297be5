// gasrun's window on the off-screen platform: the form, a press of Button1
// with the defaults, a press with a text that does not convert, and long
// runs on the worker thread: what they draw and write, the controls and the
// progress strip while they last, Escape and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <set>
#include <sstream>

#include "desktop/form_window.h"
#include "desktop/raster_canvas.h"
#include "desktop/tests/recorded_dialogs.h"
#include "desktop/tests/window_wait.h"
#include "gasrun/app/gasrun_program.h"
#include "gasrun/run/calculation_run.h"
#include "platform/draw_log.h"
#include "shell/tests/file_content.h"

namespace gasrun::app {
namespace {

using desktop::FormWindow;
using desktop::RasterCanvas;
namespace testing = desktop::testing;

using testing::waitForRunEnd;
using testing::waitUntil;

// Long enough that a run is still simulating when a test acts on it; the
// tests stop these runs long before their end.
constexpr const char* kLongRun = "2000000";

class GasrunWindow : public ::testing::Test {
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
  QProgressBar* progressBar() const { return window_->findChild<QProgressBar*>("ProgressBar"); }
  QLabel* progressLabel() const { return window_->findChild<QLabel*>("ProgressLabel"); }
  std::uintmax_t outSize() const { return std::filesystem::file_size(outPath_); }

  void type(const char* name, const QString& text) {
    edit(name)->selectAll();
    QTest::keyClick(edit(name), Qt::Key_Backspace);
    QTest::keyClicks(edit(name), text);
  }

  void press() {
    QTest::mouseClick(button1(), Qt::LeftButton);
    ASSERT_TRUE(waitForRunEnd(*window_));
  }

  // Presses with a long event count and waits until the strip shows the
  // events under way.
  void startLongRun() {
    type("Edit2", kLongRun);
    QTest::mouseClick(button1(), Qt::LeftButton);
    ASSERT_TRUE(window_->running());
    ASSERT_TRUE(waitUntil([this] {
      return progressLabel()->text().startsWith("Ereignisse ") && progressBar()->value() > 0;
    }));
  }

  QTemporaryDir directory_;
  std::string outPath_;
  GasrunProgram program_;
  std::unique_ptr<FormWindow> window_;
  testing::RecordedDialogs recorded_;
  std::vector<std::string> messages_;
};

TEST_F(GasrunWindow, FormAsStored) {
  EXPECT_EQ(window_->windowTitle(),
            "Überprüfung auf das Vorliegen unabhängiger identisch exponentialverteilter Daten");
  // The client area is 775 x 584 less the frame; the window is taller by
  // the menu bar above it and the result line below it, which the drawing
  // never reaches.
  const int bar = window_->menuBar()->height();
  EXPECT_GT(bar, 0);
  EXPECT_EQ(window_->client()->geometry(), QRect(0, bar, 767, 557));
  const QRect line = window_->resultLine().geometry();
  EXPECT_EQ(line.top(), bar + 557);
  EXPECT_EQ(window_->size(), QSize(767, bar + 557 + line.height()));
  EXPECT_EQ(window_->image().size(), QSize(767, 557));
  EXPECT_EQ(window_->pos(), QPoint(141, 126));
  ASSERT_NE(edit("Edit1"), nullptr);
  ASSERT_NE(edit("Edit2"), nullptr);
  EXPECT_EQ(edit("Edit1")->geometry(), QRect(24, 80, 121, 21));
  EXPECT_EQ(edit("Edit1")->text(), "300");
  EXPECT_EQ(edit("Edit2")->geometry(), QRect(24, 144, 121, 21));
  EXPECT_EQ(edit("Edit2")->text(), "1000");
  EXPECT_EQ(button1()->geometry(), QRect(632, 8, 121, 33));
  EXPECT_EQ(QApplication::focusWidget(), edit("Edit1")) << "the first field has the focus";
  // Tab order: Button1, Edit1, Edit2.
  button1()->setFocus();
  QTest::keyClick(button1(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), edit("Edit1"));
  QTest::keyClick(edit("Edit1"), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), edit("Edit2"));
  auto* title = qobject_cast<QLabel*>(window_->control("Label2"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Spezifikationen");
  EXPECT_EQ(title->font().pixelSize(), 19);
  auto* hint = qobject_cast<QLabel*>(window_->control("Label4"));
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->wordWrap());
  EXPECT_TRUE(program_.state.temperatureText.empty()) << "the initial texts raise no change";
  EXPECT_TRUE(program_.state.eventCountText.empty());
}

TEST_F(GasrunWindow, PressingWithTheDefaultsDrawsChartPanelAndTable) {
  press();
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(program_.result.eventCount, 1000);
  const QImage image = window_->image();
  const QColor black(0, 0, 0), red(255, 0, 0);
  // The density axis is the exponential curve's first segment (the red
  // kernel curve starts on it too).
  for (int y = 70; y < 260; y += 20)
    EXPECT_NE(image.pixelColor(245, y), QColor(255, 255, 255)) << "density axis " << y;
  for (int x = 250; x < 640; x += 40)
    EXPECT_NE(image.pixelColor(x, 260), QColor(255, 255, 255)) << "time axis " << x;
  int redPixels = 0;
  for (int y = 40; y < 260; ++y)
    for (int x = 246; x < 645; ++x) redPixels += image.pixelColor(x, y) == red;
  EXPECT_GT(redPixels, 200) << "the kernel curve";
  for (int x = 210; x < 650; x += 40)
    EXPECT_EQ(image.pixelColor(x, 480), black) << "panel band " << x;
  for (int y : {405, 425, 435, 465, 475, 505})
    EXPECT_EQ(image.pixelColor(80, y), black) << "table line " << y;
  EXPECT_EQ(outSize(), static_cast<std::uintmax_t>(*program_.result.collisions) * 25);
}

TEST_F(GasrunWindow, ATextThatDoesNotConvertKeepsTheDrawingAndTheFile) {
  press();
  const QImage before = window_->image();
  const auto sizeBefore = outSize();
  edit("Edit1")->selectAll();
  QTest::keyClicks(edit("Edit1"), "abc");
  EXPECT_EQ(program_.state.temperatureText, "abc");
  press();
  EXPECT_EQ(messages_, std::vector<std::string>{"'abc' ist kein gültiger Gleitkommawert."});
  EXPECT_EQ(window_->image(), before);
  EXPECT_EQ(outSize(), sizeBefore);
}

// The run on the worker thread against the same run made directly on this
// thread, with the same seed and texts, onto a draw log and a raster canvas
// of the client size.
TEST_F(GasrunWindow, AWindowRunDrawsAndWritesWhatADirectRunDoes) {
  std::ostringstream windowLog;
  platform::DrawLogCanvas windowLogCanvas(windowLog);
  window_->addCanvas(windowLogCanvas);
  program_.windowSeed = 5;
  type("Edit2", "20000");
  press();
  ASSERT_TRUE(messages_.empty()) << messages_.front();

  gasrun::GasrunState state;
  gasrun::edit2Change(state, "20000");
  const QTemporaryDir directDirectory;
  const std::string directOut = directDirectory.filePath("out.txt").toStdString();
  platform::IntervalFile directFile(directOut);
  platform::UniformGenerator random;
  std::ostringstream directLog;
  platform::DrawLogCanvas directLogCanvas(directLog);
  RasterCanvas directRaster(QSize(767, 557), QColor(255, 255, 255));
  platform::FanOutCanvas direct;
  direct.add(directLogCanvas);
  direct.add(directRaster);
  platform::RunRequest request;
  request.decimalSeparator = window_->decimalSeparator();
  request.seed = 5;
  gasrun::RunResult result;
  gasrun::button1Click(state, direct, directFile, random, request, result);

  ASSERT_GT(directLog.str().size(), 0u);
  EXPECT_EQ(windowLog.str(), directLog.str());
  EXPECT_EQ(window_->image(), directRaster.image());
  EXPECT_EQ(shell::testing::contentOf(outPath_), shell::testing::contentOf(directOut));
  EXPECT_EQ(program_.result.collisions, result.collisions);
}

TEST_F(GasrunWindow, WhileARunLastsNoInputIsTakenAndTheProgressMoves) {
  EXPECT_FALSE(progressBar()->isVisible()) << "no strip before a run";
  startLongRun();
  EXPECT_FALSE(button1()->isEnabled());
  EXPECT_FALSE(edit("Edit1")->isEnabled());
  EXPECT_FALSE(edit("Edit2")->isEnabled());
  QTest::mouseClick(button1(), Qt::LeftButton);
  QTest::keyClicks(edit("Edit2"), "5");
  EXPECT_EQ(edit("Edit2")->text(), kLongRun);

  std::set<int> positions;
  ASSERT_TRUE(waitUntil([&] {
    positions.insert(progressBar()->value());
    return positions.size() >= 3;
  })) << "the bar moves with the events";
  EXPECT_TRUE(progressBar()->isVisible());

  // Through the window system, as a key press arrives: with every input
  // disabled the window itself must take it.
  QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
  ASSERT_TRUE(waitForRunEnd(*window_));
  // A click taken during the run would now start the next one.
  QApplication::processEvents();
  EXPECT_FALSE(window_->running());
  EXPECT_FALSE(progressBar()->isVisible()) << "the strip is gone after the run";
  EXPECT_TRUE(button1()->isEnabled());
  EXPECT_TRUE(edit("Edit2")->isEnabled());
  EXPECT_EQ(program_.state.eventCountText, kLongRun);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(outSize(), 0u);
}

TEST_F(GasrunWindow, EscapeStopsARunThatWritesAndDrawsNothingAndTheNextRunWorks) {
  press();
  const auto firstSize = outSize();
  ASSERT_GT(firstSize, 0u);
  const QImage firstDrawing = window_->image();

  startLongRun();
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  ASSERT_TRUE(waitForRunEnd(*window_));
  EXPECT_TRUE(messages_.empty()) << "a stopped run shows no message";
  EXPECT_EQ(outSize(), firstSize);
  EXPECT_EQ(window_->image(), firstDrawing) << "stopped before its drawing began";

  type("Edit2", "1000");
  press();
  EXPECT_TRUE(messages_.empty());
  ASSERT_TRUE(program_.result.collisions.has_value());
  EXPECT_EQ(outSize(), firstSize + static_cast<std::uintmax_t>(*program_.result.collisions) * 25);
  EXPECT_NE(window_->image(), firstDrawing);
}

TEST_F(GasrunWindow, ClosingDuringARunStopsItAndThenClosesTheWindow) {
  press();
  const auto firstSize = outSize();
  const std::string firstRun = shell::testing::contentOf(outPath_);
  startLongRun();
  window_->close();
  EXPECT_EQ(recorded_.closeQuestions, 1) << "asked first";
  ASSERT_TRUE(waitForRunEnd(*window_));
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(outSize(), firstSize);
  EXPECT_EQ(shell::testing::contentOf(outPath_), firstRun);
}

}  // namespace
}  // namespace gasrun::app
