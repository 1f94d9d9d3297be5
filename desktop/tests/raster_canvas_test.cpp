/*
 * Draws on small white canvases and checks the resulting pixels. Shapes with exact edges are
 * compared through ink, whose box shows both how far a drawing reaches and that nothing lies
 * beyond it, while at reads single colours. Texts are checked against bounds instead, since glyph
 * shapes depend on the font.
 */
#include "desktop/raster_canvas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace desktop {
namespace {

const QColor kWhiteColor(255, 255, 255);
const QColor kBlackColor(0, 0, 0);
const QColor kRedColor(255, 0, 0);

QColor at(const RasterCanvas& canvas, int x, int y) {
  return canvas.image().pixelColor(x, y);
}

// The box around every pixel that differs from the background; null when
// there is none.
QRect ink(const RasterCanvas& canvas) {
  // A null rectangle is ignored when united with another, so the first differing pixel becomes the
  // box itself and the corner (0, 0) is not drawn in.
  QRect box;
  const QImage& image = canvas.image();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != canvas.background()) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(RasterCanvas, LinesLeaveOutTheirEndPointInThePenColour) {
  RasterCanvas canvas(QSize(100, 60), kWhiteColor);
  canvas.moveTo(10, 20);
  canvas.lineTo(30, 20);
  // QRect built from two points includes both, so the line covers x = 10 to 29, which is 20
  // pixels, and leaves out x = 30.
  EXPECT_EQ(ink(canvas), QRect(QPoint(10, 20), QPoint(29, 20)));
  EXPECT_EQ(at(canvas, 10, 20), kBlackColor);

  canvas.setPenColor(platform::kRed);
  canvas.lineTo(30, 50);  // from the pen's position, where the last line ended
  // Back to black before the pixels are read: a new pen colour must not alter what is already
  // drawn.
  canvas.setPenColor(platform::kBlack);
  // The first line left this pixel out, and the second starts on it, so it is red.
  EXPECT_EQ(at(canvas, 30, 20), kRedColor);
  EXPECT_EQ(at(canvas, 30, 49), kRedColor);
  EXPECT_EQ(at(canvas, 30, 50), kWhiteColor);
  EXPECT_EQ(ink(canvas), QRect(QPoint(10, 20), QPoint(30, 49)));

  canvas.clear();
  EXPECT_TRUE(ink(canvas).isNull()) << "clear erases to the background";
}

TEST(RasterCanvas, TextsHangFromTheirUpperLeftCornerInTheFontColourAndSize) {
  // The pixel size is four thirds of the font size, rounded: 8 gives 10.67, so 11, and 14 gives
  // 18.67, so 19.
  EXPECT_EQ(RasterCanvas::pixelSize(8), 11);
  EXPECT_EQ(RasterCanvas::pixelSize(14), 19);

  RasterCanvas small(QSize(200, 60), kWhiteColor);
  small.textOut(20, 10, "HH");
  const QRect smallInk = ink(small);
  ASSERT_FALSE(smallInk.isNull());
  EXPECT_GE(smallInk.left(), 20);
  EXPECT_LE(smallInk.left(), 22);
  EXPECT_GE(smallInk.top(), 10);
  EXPECT_LE(smallInk.top(), 13) << "a capital starts just below the text's top";
  EXPECT_LE(smallInk.bottom(), 10 + 11);

  RasterCanvas large(QSize(200, 60), kWhiteColor);
  large.setFontSize(14);
  large.setFontColor(platform::kRed);
  large.textOut(20, 10, "HH");
  const QRect largeInk = ink(large);
  // The sizes differ by a factor of 19 / 11 = 1.73; asking for 1.5 leaves room for glyphs rounded
  // to whole pixels.
  EXPECT_GT(largeInk.height(), smallInk.height() * 3 / 2) << "19 pixels against 11";
  EXPECT_LE(largeInk.bottom(), 10 + 19);
  // At half height the left edge of an H is its upright stem, which must have the full font
  // colour.
  EXPECT_EQ(at(large, largeInk.left(), largeInk.center().y()), kRedColor);
}

TEST(RasterCanvas, ATextStandsOnABoxOfTheBackground) {
  RasterCanvas canvas(QSize(200, 60), kWhiteColor);
  canvas.moveTo(0, 15);
  canvas.lineTo(200, 15);
  // Dots leave the upper part of their box empty, so row 15 there shows the box's background and
  // not a glyph.
  canvas.textOut(50, 10, "..........");
  // The line survives left of the text and is covered where the text's box
  // lies; the dots sit lower than row 15.
  EXPECT_EQ(at(canvas, 40, 15), kBlackColor);
  EXPECT_EQ(at(canvas, 55, 15), kWhiteColor);
}

TEST(RasterCanvas, EllipseStaysInsideItsBoundingBox) {
  RasterCanvas canvas(QSize(60, 60), kWhiteColor);
  // The right and lower bounds are left out: 10 to 21 covers the columns 10 to 20, and 20 to 31
  // the rows 20 to 30.
  canvas.ellipse(10, 20, 21, 31);
  EXPECT_EQ(ink(canvas), QRect(QPoint(10, 20), QPoint(20, 30)));
}

TEST(RasterCanvas, PngHoldsTheImage) {
  RasterCanvas canvas(QSize(40, 30), kWhiteColor);
  canvas.setPenColor(platform::kRed);
  canvas.moveTo(5, 5);
  canvas.lineTo(35, 25);
  QTemporaryDir directory;
  const QString path = QDir(directory.path()).filePath("canvas.png");
  ASSERT_TRUE(canvas.savePng(path));
  const QImage loaded(path);
  // Images of different formats never compare equal, and the PNG reader chooses its own, so the
  // loaded image is converted first.
  EXPECT_EQ(loaded.convertToFormat(QImage::Format_RGB32), canvas.image());
}

}  // namespace
}  // namespace desktop
