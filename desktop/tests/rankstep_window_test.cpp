// rankstep's window on the off-screen platform: the form, typing into
// Edit1, pressing Button1, and the chart in the client area.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "desktop/form_window.h"
#include "desktop/rankstep_program.h"

namespace desktop {
namespace {

const QColor kRedColor(255, 0, 0);
const QColor kBlackColor(0, 0, 0);

// 1251 values: two tests, at n = 1000 and 1250.
std::string dataFile(const QTemporaryDir& directory) {
  const std::string path = directory.filePath("in.txt").toStdString();
  std::ofstream file(path);
  // 1009 is prime and does not divide 7919, so any 1009 values in a row are all different and
  // neighbours are never equal. The first two are 856 and 703. The largest product, 1251 * 7919,
  // is below ten million and fits an int.
  for (int i = 1; i <= 1251; ++i) file << i * 7919 % 1009 << '\n';
  return path;
}

// Every test gets its own window, data file and state. window_ is declared after state_ and is
// therefore destroyed first, while the state its form works on still exists.
class RankstepWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<FormWindow>(rankstepForm(state_, dataFile(directory_)));
    // Error texts are collected in the order they arrive, so a test can compare them without a
    // message box.
    window_->setErrorPresenter([this](const std::string& text) { messages_.push_back(text); });
    window_->show();
    // A failure here is fatal for the set-up, and the test's body is then not run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  // Null when the control is missing or of another type; FormAsStored checks this before using it.
  QLineEdit* edit1() const { return qobject_cast<QLineEdit*>(window_->control("Edit1")); }
  QPushButton* button1() const { return qobject_cast<QPushButton*>(window_->control("Button1")); }

  // Sends real key events, so the change handler runs as for a user. The Backspace empties the
  // field by itself, which makes type("") work although it then types no key.
  void type(const QString& text) {
    edit1()->selectAll();
    QTest::keyClick(edit1(), Qt::Key_Backspace);
    QTest::keyClicks(edit1(), text);
  }

  QTemporaryDir directory_;
  rankstep::RankstepState state_;
  std::unique_ptr<FormWindow> window_;
  std::vector<std::string> messages_;
};

TEST_F(RankstepWindow, FormAsStored) {
  EXPECT_EQ(window_->windowTitle(), "Berechnung Permuationstests in 250er Schritten");
  EXPECT_EQ(window_->size(), QSize(692, 362)) << "700 x 389 less the frame";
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

  EXPECT_TRUE(state_.vectorLengthText.empty()) << "the initial text raises no change handler";
}

TEST_F(RankstepWindow, TypedLengthDrawsTheChartThatStaysOnTheWindow) {
  type("5");
  EXPECT_EQ(state_.vectorLengthText, "5");
  QTest::mouseClick(button1(), Qt::LeftButton);
  EXPECT_TRUE(messages_.empty());

  // For t = 5 the red line stands at x = 61 from y = 120 down to the axis.
  const QImage shown = window_->grab().toImage();
  // Ten samples from y = 121 to 229, starting just below the line's upper end.
  for (int y = 121; y < 230; y += 12) EXPECT_EQ(shown.pixelColor(61, y), kRedColor) << y;
  for (int x = 51; x < 505; x += 50) {
    EXPECT_EQ(shown.pixelColor(x, 150), kBlackColor) << "upper band line at " << x;
    EXPECT_EQ(shown.pixelColor(x, 200), kBlackColor) << "lower band line at " << x;
  }
  int redSummaryPixels = 0;
  // A comparison adds 1 when it is true, so this counts the pure red pixels in the area of the
  // summary. The low threshold leaves room for fonts of different shapes.
  for (int y = 310; y < 340; ++y)
    for (int x = 50; x < 450; ++x) redSummaryPixels += shown.pixelColor(x, y) == kRedColor;
  EXPECT_GT(redSummaryPixels, 100) << "the summary in red";

  // Hidden and shown again, the window paints the same drawing.
  window_->hide();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  EXPECT_EQ(window_->grab().toImage(), shown);
}

TEST_F(RankstepWindow, AnErrorClearsTheWindowAndShowsItsMessage) {
  // This first press succeeds with the initial t of 2 and leaves a chart, without which the
  // erasing below would prove nothing.
  QTest::mouseClick(button1(), Qt::LeftButton);
  ASSERT_TRUE(messages_.empty());
  type("abc");
  QTest::mouseClick(button1(), Qt::LeftButton);
  EXPECT_EQ(messages_, std::vector<std::string>{"'abc' ist kein gültiger Gleitkommawert."});
  const QImage& image = window_->image();
  // The corner pixel stands for the background, so the test needs no fixed background colour.
  EXPECT_EQ(image.pixelColor(49, 125), image.pixelColor(0, 0)) << "the earlier chart is erased";

  // The window waits for the next press, which runs normally.
  type("");
  QTest::mouseClick(button1(), Qt::LeftButton);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(window_->image().pixelColor(49, 125), kRedColor) << "t = 2: red line at x = 49";
}

}  // namespace
}  // namespace desktop
