// The window of any program, on the off-screen platform, with a sketch of
// the tests' own (sketch_program.h): the view scaled to the window's size,
// the fixed colours under a dark palette, the keyboard, closing during a
// run, the guide's window, the settings, and the pictures with their strip.
#include "desktop/form_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTranslator>
#include <cmath>
#include <set>

#include "desktop/help_window.h"
#include "desktop/qt_translations.h"
#include "desktop/tests/recorded_dialogs.h"
#include "desktop/tests/sketch_program.h"
#include "desktop/tests/window_wait.h"

namespace desktop {
namespace {

using testing::Sketch;

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

class SketchWindow : public ::testing::Test {
 protected:
  void SetUp() override { open(); }

  void open() {
    window_ = std::make_unique<FormWindow>(testing::sketchProgram(sketch_));
    window_->setErrorPresenter([this](const std::string& text) { messages_.push_back(text); });
    window_->setDialogs(recorded_.dialogs());
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  QLineEdit* edit1() const { return qobject_cast<QLineEdit*>(window_->control("Edit1")); }
  QPushButton* button1() const { return qobject_cast<QPushButton*>(window_->control("Button1")); }

  void press() {
    QTest::mouseClick(button1(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitForRunEnd(*window_));
  }

  // Resizes the window so that its client area is `client` large.
  void resizeClient(QSize client) {
    const QSize chrome = window_->size() - window_->client()->size();
    window_->resize(client + chrome);
    QApplication::processEvents();
    ASSERT_EQ(window_->client()->size(), client);
  }

  // The client area as shown, at the device's pixels.
  QImage shown() const {
    return window_->client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  Sketch sketch_;
  std::unique_ptr<FormWindow> window_;
  testing::RecordedDialogs recorded_;
  std::vector<std::string> messages_;
};

// Form pixel (x, y) covers [x s, (x + 1) s) x [y s, (y + 1) s) of a view
// scaled by s and moved by `offset`: its middle is where a test looks.
QPoint middleOf(int x, int y, double s, QPoint offset = {}) {
  return QPoint(static_cast<int>(std::floor((x + 0.5) * s)) + offset.x(),
                static_cast<int>(std::floor((y + 0.5) * s)) + offset.y());
}

int darkPixels(const QImage& image, const QRect& area) {
  int dark = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      dark += image.pixelColor(x, y).lightness() < 96;
  return dark;
}

TEST_F(SketchWindow, AtTheFormsSizeTheViewIsTheRasterImage) {
  press();
  EXPECT_EQ(window_->client()->size(), QSize(200, 120));
  EXPECT_EQ(window_->client()->view().scale, 1.0);
  // Below the controls, which lie on top of the drawing.
  const QRect drawing(0, 35, 200, 85);
  EXPECT_EQ(shown().copy(drawing),
            window_->image().convertToFormat(QImage::Format_RGB32).copy(drawing));
  EXPECT_EQ(button1()->geometry(), QRect(140, 8, 50, 25));
  EXPECT_EQ(edit1()->geometry(), QRect(10, 10, 50, 21));
}

// Larger and smaller, in the form's aspect or not: every operation lands
// where the form's pixel lands, and the controls with it.
TEST_F(SketchWindow, TheViewAndTheControlsScaleWithTheWindow) {
  press();
  const struct {
    QSize client;
    double scale;
    QPoint offset;  // of the form in the client area
  } cases[] = {
      {{400, 240}, 2.0, {0, 0}},  {{300, 180}, 1.5, {0, 0}},
      {{400, 300}, 2.0, {0, 30}},  // taller than the aspect: centred
      {{500, 240}, 2.0, {50, 0}},  // wider
      {{150, 90}, 0.75, {0, 0}},   // smaller than the form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.scale) + " in " +
                 ::testing::PrintToString(c.client.width()) + "x" +
                 ::testing::PrintToString(c.client.height()));
    resizeClient(c.client);
    const QImage image = shown();
    ASSERT_EQ(image.size(), c.client);
    // Shrunk, a line is thinner than a device pixel: it may fall on the
    // row (column) beside the middle.
    const int slack = c.scale < 1 ? 1 : 0;
    const auto near = [&](QPoint middle, Qt::Orientation across, const QColor& colour) {
      for (int d = -slack; d <= slack; ++d) {
        const QPoint p = middle + (across == Qt::Vertical ? QPoint(0, d) : QPoint(d, 0));
        if (image.pixelColor(p) == colour) return true;
      }
      return false;
    };
    for (int x = 20; x < 190; x += 20) {
      if (x == 100) continue;  // the red line crosses there
      EXPECT_TRUE(near(middleOf(x, 60, c.scale, c.offset), Qt::Vertical, kBlack))
          << "line at " << x;
    }
    for (int y = 45; y < 110; y += 10)
      EXPECT_TRUE(near(middleOf(100, y, c.scale, c.offset), Qt::Horizontal, kRed))
          << "red at " << y;
    EXPECT_EQ(image.pixelColor(middleOf(50, 100, c.scale, c.offset)), kWhite) << "the ground";
    EXPECT_EQ(image.pixelColor(middleOf(160, 80, c.scale, c.offset)), kWhite)
        << "inside the circle";
    EXPECT_GT(darkPixels(image, QRect(middleOf(10, 80, c.scale, c.offset),
                                      middleOf(60, 92, c.scale, c.offset))),
              10)
        << "the text";
    const auto at = [&c](int x, int y) {
      return QPoint(static_cast<int>(std::lround(x * c.scale)) + c.offset.x(),
                    static_cast<int>(std::lround(y * c.scale)) + c.offset.y());
    };
    EXPECT_EQ(button1()->geometry(), QRect(at(140, 8), at(190, 33) - QPoint(1, 1)));
    EXPECT_EQ(edit1()->geometry(), QRect(at(10, 10), at(60, 31) - QPoint(1, 1)));
    EXPECT_EQ(edit1()->font().pixelSize(), std::lround(11 * c.scale));
    EXPECT_EQ(window_->image().size(), QSize(200, 120)) << "the picture keeps the form's size";
  }
}

TEST_F(SketchWindow, TheWindowShrinksNoFurtherThanItsMinimum) {
  window_->resize(50, 50);
  QApplication::processEvents();
  EXPECT_GE(window_->client()->width(), static_cast<int>(200 * kMinimumFormScale));
  EXPECT_GE(window_->client()->height(), static_cast<int>(120 * kMinimumFormScale));
}

// The form's ground white and its labels black, whatever the desktop's
// palette; the fields and buttons keep the palette's own pairs.
TEST_F(SketchWindow, TheFormKeepsItsColoursUnderADarkPalette) {
  window_.reset();
  const QPalette before = QApplication::palette();
  QPalette dark;
  for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Light,
                          QPalette::HighlightedText})
    dark.setColor(role, QColor(40, 40, 40));
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    dark.setColor(role, QColor(235, 235, 235));
  QApplication::setPalette(dark);
  open();
  press();
  const QImage image = shown();
  EXPECT_EQ(image.pixelColor(5, 115), kWhite) << "the ground";
  EXPECT_EQ(window_->image().pixelColor(5, 115), kWhite) << "the picture's ground";
  EXPECT_EQ(window_->picture().pixelColor(5, 115), kWhite);
  const QRect label = window_->control("Label1")->geometry();
  EXPECT_GT(darkPixels(image, label), 10) << "the label's caption, dark on white";
  EXPECT_EQ(edit1()->palette().color(QPalette::Base), QColor(40, 40, 40));
  EXPECT_EQ(edit1()->palette().color(QPalette::Text), QColor(235, 235, 235));
  QApplication::setPalette(before);
}

TEST_F(SketchWindow, TheKeyboardReachesEveryCommand) {
  // The first field has the focus, its text selected: typing replaces it.
  EXPECT_EQ(QApplication::focusWidget(), edit1());
  QTest::keyClicks(edit1(), "5");
  EXPECT_EQ(edit1()->text(), "5");
  // Enter in the field, then Enter and Space on the focused button.
  QTest::keyClick(edit1(), Qt::Key_Return);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  button1()->setFocus();
  QTest::keyClick(button1(), Qt::Key_Return);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  QTest::keyClick(button1(), Qt::Key_Space);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  EXPECT_EQ(sketch_.runs, 3);

  // Every menu and every command has a mnemonic of its own in its menu.
  for (QAction* menu : window_->menuBar()->actions()) {
    EXPECT_TRUE(menu->text().contains('&')) << menu->text().toStdString();
    std::set<QChar> letters;
    for (QAction* action : menu->menu()->actions()) {
      if (action->isSeparator()) continue;
      const qsizetype at = action->text().indexOf('&');
      ASSERT_GE(at, 0) << action->text().toStdString();
      EXPECT_TRUE(letters.insert(action->text().at(at + 1).toLower()).second)
          << action->text().toStdString();
    }
  }
}

TEST_F(SketchWindow, AbbrechenAndEscapeStopARun) {
  sketch_.longRun = true;
  for (const bool byButton : {true, false}) {
    QTest::mouseClick(button1(), Qt::LeftButton);
    QPushButton* cancel = window_->progressStrip()->cancelButton();
    ASSERT_TRUE(testing::waitUntil([&] { return cancel->isVisible(); }));
    EXPECT_EQ(cancel->text(), "Ab&brechen");
    if (byButton)
      QTest::mouseClick(cancel, Qt::LeftButton);
    else
      QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(testing::waitForRunEnd(*window_));
    EXPECT_EQ(window_->resultLine().result(), "Abgebrochen");
    EXPECT_FALSE(cancel->isVisible());
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SketchWindow, ClosingDuringARunAsksFirst) {
  sketch_.longRun = true;
  QTest::mouseClick(button1(), Qt::LeftButton);
  recorded_.stopOnClose = false;
  window_->close();
  EXPECT_EQ(recorded_.closeQuestions, 1);
  EXPECT_TRUE(window_->running()) << "the run goes on";
  EXPECT_TRUE(window_->isVisible());
  recorded_.stopOnClose = true;
  window_->close();
  EXPECT_EQ(recorded_.closeQuestions, 2);
  ASSERT_TRUE(testing::waitForRunEnd(*window_));
  EXPECT_FALSE(window_->isVisible()) << "closed once the run had stopped";
  // No question without a run.
  window_->show();
  window_->close();
  EXPECT_EQ(recorded_.closeQuestions, 2);
}

// F1 opens the guide built into the program in a window of its own.
TEST_F(SketchWindow, HelpShowsTheGuideInAWindowOfItsOwn) {
  QTest::keyClick(window_->windowHandle(), Qt::Key_F1);
  HelpWindow* help = window_->helpWindow();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  EXPECT_EQ(help->windowTitle(), "Anleitung – skizze");
  const QTextDocument* guide = help->browser()->document();
  EXPECT_EQ(guide->firstBlock().text(), "User guide");
  EXPECT_TRUE(guide->toPlainText().contains("Bild speichern unter..."));
  // Its pictures come along, and a link within the guide finds its section.
  const QVariant picture =
      guide->resource(QTextDocument::ImageResource, QUrl("images/gasrun_menu.png"));
  EXPECT_FALSE(picture.value<QImage>().isNull());
  help->browser()->scrollToAnchor("the-menus");
  EXPECT_GT(help->browser()->verticalScrollBar()->value(), 0);
  // Escape closes it; F1 opens it again.
  QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(window_->windowHandle(), Qt::Key_F1);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(headingAnchor("The interval file out.txt"), "the-interval-file-outtxt");
  EXPECT_EQ(headingAnchor("The fitted chart (`--fit`)"), "the-fitted-chart---fit");
}

TEST_F(SketchWindow, SettingsKeepTheFieldTheViewAndTheGeometryForTheNextStart) {
  QTest::keyClicks(edit1(), "7");
  window_->actions().viewOptions.at(0)->trigger();
  ASSERT_TRUE(sketch_.wide);
  window_->resize(window_->size() * 2);
  const QSize size = window_->size();
  window_->close();

  sketch_ = {};
  open();
  EXPECT_EQ(edit1()->text(), "7");
  EXPECT_EQ(sketch_.fieldText, "7") << "restored as if typed";
  EXPECT_TRUE(sketch_.wide);
  EXPECT_TRUE(window_->actions().viewOptions.at(0)->isChecked());
  EXPECT_EQ(window_->size(), size);

  // A field left at the form's text stays untouched, as at a first start.
  QSettings().setValue("fields/Edit1", "2");
  sketch_ = {};
  open();
  EXPECT_EQ(edit1()->text(), "2");
  EXPECT_EQ(sketch_.fieldText, "") << "no change handler";
}

// The picture: the drawing as drawn, the result line in a strip beneath.
TEST_F(SketchWindow, PicturesCarryTheResultLineBeneathTheDrawing) {
  EXPECT_EQ(window_->picture().size(), QSize(200, 120)) << "no result, no strip";
  press();
  const QImage picture = window_->picture();
  ASSERT_EQ(picture.width(), 200);
  ASSERT_GT(picture.height(), 120);
  EXPECT_EQ(picture.copy(0, 0, 200, 120), window_->image().convertToFormat(picture.format()));
  EXPECT_GT(darkPixels(picture, QRect(0, 122, 200, picture.height() - 122)), 20)
      << "\"Skizze gezeichnet\" in the strip";
}

// Qt's own texts in the user's language, when its translations are there.
TEST(QtTranslations, DialogButtonsSpeakTheLocalesLanguage) {
  const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  EXPECT_EQ(cancel(), "Cancel");
  ASSERT_TRUE(installQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::German)))
      << "the package qt6-translations-l10n";
  EXPECT_EQ(cancel(), "Abbrechen");
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
  EXPECT_EQ(cancel(), "Cancel");
}

}  // namespace
}  // namespace desktop
