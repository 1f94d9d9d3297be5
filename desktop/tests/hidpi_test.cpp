// The window on a screen of device pixel ratio 2 (the test main of this
// program makes it so): the form keeps its size in the screen's logical
// pixels, and the drawing is painted at the device's pixels, not at the
// form's and then enlarged.
#include <gtest/gtest.h>

#include <QTest>

#include "desktop/form_window.h"
#include "desktop/tests/sketch_program.h"
#include "desktop/tests/window_wait.h"

namespace desktop {
namespace {

TEST(HiDpiWindow, TheDrawingIsSharpAtTwiceTheDevicePixels) {
  testing::Sketch sketch;
  FormWindow window(testing::sketchProgram(sketch));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_EQ(window.devicePixelRatio(), 2);
  window.startRun([&window] { testing::drawSketch(window.canvas()); });
  ASSERT_TRUE(testing::waitForRunEnd(window));
  EXPECT_EQ(window.client()->size(), QSize(200, 120)) << "the form's size, in logical pixels";

  const QImage image = window.client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(400, 240));
  // Form pixel (x, y) is the device's 2x2 block at (2x, 2y): the line along
  // y = 60 fills the rows 120 and 121, the red one along x = 100 the
  // columns 200 and 201.
  for (int x = 20; x < 190; x += 10) {
    if (x == 100) continue;
    for (int row : {120, 121}) EXPECT_EQ(image.pixelColor(2 * x, row), QColor(0, 0, 0)) << x;
    for (int row : {119, 122}) EXPECT_NE(image.pixelColor(2 * x, row), QColor(0, 0, 0)) << x;
  }
  for (int y = 45; y < 110; y += 10)
    for (int column : {200, 201}) EXPECT_EQ(image.pixelColor(column, 2 * y), QColor(255, 0, 0));

  // A text enlarged from the form's pixels is made of whole 2x2 blocks; one
  // drawn at the device's pixels has strokes one device pixel wide.
  int splitBlocks = 0;
  for (int y = 160; y < 186; y += 2)
    for (int x = 20; x < 120; x += 2) {
      const QColor c = image.pixelColor(x, y);
      splitBlocks += image.pixelColor(x + 1, y) != c || image.pixelColor(x, y + 1) != c ||
                     image.pixelColor(x + 1, y + 1) != c;
    }
  EXPECT_GT(splitBlocks, 20) << "\"Testwerte\" drawn at the device's pixels";
}

}  // namespace
}  // namespace desktop
