// gasrun's window on the off-screen platform: the form, a press of Button1
// with the defaults, and a press with a text that does not convert.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "desktop/form_window.h"
#include "desktop/gasrun_program.h"

namespace desktop {
namespace {

// Builds gasrun's real window on a program state and an interval file of the test's own. Error
// texts are collected in messages_, so a test can check both their wording and that none came.
class GasrunWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    outPath_ = directory_.filePath("out.txt").toStdString();
    // The interval file is opened before the window exists, so a press of Button1 finds it ready.
    openIntervalFile(program_, outPath_);
    window_ = std::make_unique<FormWindow>(gasrunForm(program_));
    window_->setErrorPresenter([this](const std::string& text) { messages_.push_back(text); });
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  // qobject_cast gives null when the control is of another class, which is why a test asserts the
  // pointer before using it.
  QLineEdit* edit(const char* name) const { return qobject_cast<QLineEdit*>(window_->control(name)); }
  QPushButton* button1() const { return qobject_cast<QPushButton*>(window_->control("Button1")); }
  // Asks the file system, so bytes still held in a stream's buffer would not count.
  std::uintmax_t outSize() const { return std::filesystem::file_size(outPath_); }

  // Members are destroyed in reverse order: the window goes before the program state its form was
  // built from, and the folder is removed last.
  QTemporaryDir directory_;
  std::string outPath_;
  GasrunProgramState program_;
  std::unique_ptr<FormWindow> window_;
  std::vector<std::string> messages_;
};

TEST_F(GasrunWindow, FormAsStored) {
  EXPECT_EQ(window_->windowTitle(),
            "Überprüfung auf das Vorliegen unabhängiger identisch exponentialverteilter Daten");
  EXPECT_EQ(window_->size(), QSize(767, 557)) << "775 x 584 less the frame";
  EXPECT_EQ(window_->pos(), QPoint(141, 126));
  ASSERT_NE(edit("Edit1"), nullptr);
  ASSERT_NE(edit("Edit2"), nullptr);
  EXPECT_EQ(edit("Edit1")->geometry(), QRect(24, 80, 121, 21));
  EXPECT_EQ(edit("Edit1")->text(), "300");
  EXPECT_EQ(edit("Edit2")->geometry(), QRect(24, 144, 121, 21));
  EXPECT_EQ(edit("Edit2")->text(), "1000");
  EXPECT_EQ(button1()->geometry(), QRect(632, 8, 121, 33));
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
  // The state's texts stay empty until the user edits a field. A press then still works with the
  // defaults: the next test gets 1000 events without typing anything.
  EXPECT_TRUE(program_.state.temperatureText.empty()) << "the initial texts raise no change";
  EXPECT_TRUE(program_.state.eventCountText.empty());
}

TEST_F(GasrunWindow, PressingWithTheDefaultsDrawsChartPanelAndTable) {
  QTest::mouseClick(button1(), Qt::LeftButton);
  // The message is evaluated only on failure, so front() is not called on an empty vector.
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(program_.result.eventCount, 1000);
  const QImage& image = window_->image();
  const QColor black(0, 0, 0), red(255, 0, 0);
  // The density axis is the exponential curve's first segment (the red
  // kernel curve starts on it too).
  for (int y = 70; y < 260; y += 20)
    EXPECT_NE(image.pixelColor(245, y), QColor(255, 255, 255)) << "density axis " << y;
  for (int x = 250; x < 640; x += 40)
    EXPECT_NE(image.pixelColor(x, 260), QColor(255, 255, 255)) << "time axis " << x;
  // Only pixels of exactly this red count, not blended ones. The area lies right of the density
  // axis at x = 245 and above the time axis at y = 260.
  int redPixels = 0;
  for (int y = 40; y < 260; ++y)
    for (int x = 246; x < 645; ++x) redPixels += image.pixelColor(x, y) == red;
  EXPECT_GT(redPixels, 200) << "the kernel curve";
  for (int x = 210; x < 650; x += 40) EXPECT_EQ(image.pixelColor(x, 480), black) << "panel band " << x;
  for (int y : {405, 425, 435, 465, 475, 505})
    EXPECT_EQ(image.pixelColor(80, y), black) << "table line " << y;
  // Each collision takes 25 bytes in the file and nothing else is written: 40 collisions would
  // make 1000 bytes.
  EXPECT_EQ(outSize(), static_cast<std::uintmax_t>(*program_.result.collisions) * 25);
}

TEST_F(GasrunWindow, ATextThatDoesNotConvertKeepsTheDrawingAndTheFile) {
  // A good press first, so that there is a drawing and a filled file which the failing press could
  // spoil.
  QTest::mouseClick(button1(), Qt::LeftButton);
  const QImage before = window_->image();
  const auto sizeBefore = outSize();
  // Typing must replace the stored "300"; without the selection the letters would be added to it
  // and the message would quote another text.
  edit("Edit1")->selectAll();
  QTest::keyClicks(edit("Edit1"), "abc");
  EXPECT_EQ(program_.state.temperatureText, "abc");
  QTest::mouseClick(button1(), Qt::LeftButton);
  // Comparing the whole list also shows that the first press reported nothing.
  EXPECT_EQ(messages_, std::vector<std::string>{"'abc' ist kein gültiger Gleitkommawert."});
  EXPECT_EQ(window_->image(), before);
  EXPECT_EQ(outSize(), sizeBefore);
}

}  // namespace
}  // namespace desktop
