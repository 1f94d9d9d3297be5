#include "desktop/vector_picture.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <vector>

#include "desktop/raster_canvas.h"
#include "platform/canvas.h"

namespace desktop {
namespace {

const QColor kPictureGround(255, 255, 255);
const QSize kSize(200, 120);

// A small drawing with every kind of operation, and a clear that must erase
// what came before it.
void draw(platform::Canvas& canvas) {
  canvas.moveTo(5, 5);
  canvas.lineTo(190, 110);  // erased by the clear below
  canvas.clear();
  canvas.setPenColor(platform::kRed);
  canvas.moveTo(10, 100);
  canvas.lineTo(180, 100);
  canvas.setPenColor(platform::kBlack);
  canvas.ellipse(20, 20, 40, 40);
  canvas.setFontSize(14);
  canvas.setFontColor(platform::kRed);
  canvas.textOut(100, 20, "Tests");
}

constexpr int kCell = 10;
constexpr int kColumns = 20;  // kSize in cells
constexpr int kRows = 12;

// Which cells of a coarse grid hold anything but the white background.
std::vector<bool> inkCells(const QImage& image) {
  std::vector<bool> cells(kColumns * kRows, false);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != kPictureGround) cells[y / kCell * kColumns + x / kCell] = true;
  return cells;
}

// The cells with ink in `a` that have no ink in `b` at the same cell or a
// neighbouring one: the pictures must agree on where there is ink, not on
// every pixel (a vector renderer smooths edges into the next pixel row).
std::vector<QPoint> inkMissingFrom(const std::vector<bool>& a, const std::vector<bool>& b) {
  std::vector<QPoint> missing;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      if (!a[row * kColumns + column]) continue;
      bool near = false;
      for (int r = std::max(0, row - 1); r <= std::min(kRows - 1, row + 1); ++r)
        for (int c = std::max(0, column - 1); c <= std::min(kColumns - 1, column + 1); ++c)
          near = near || b[r * kColumns + c];
      if (!near) missing.emplace_back(column * kCell, row * kCell);
    }
  return missing;
}

TEST(VectorPicture, SvgIsXmlOfTheClientSizeAndShowsWhatThePngShows) {
  RasterCanvas raster(kSize, kPictureGround);
  VectorPicture vector(kSize, kPictureGround);
  draw(raster);
  draw(vector);

  const QByteArray svg = vector.svgBytes("Test");
  QDomDocument document;
  ASSERT_TRUE(document.setContent(svg)) << "the SVG is well-formed XML";
  const QDomElement root = document.documentElement();
  EXPECT_EQ(root.tagName(), "svg");
  EXPECT_EQ(root.attribute("viewBox"), "0 0 200 120");
  EXPECT_TRUE(svg.contains("Tests"));

  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  QImage rendered(kSize, QImage::Format_RGB32);
  rendered.fill(Qt::black);  // the picture must paint its own background
  QPainter painter(&rendered);
  renderer.render(&painter);
  painter.end();
  const std::vector<bool> fromSvg = inkCells(rendered), fromPng = inkCells(raster.image());
  EXPECT_GE(std::count(fromPng.begin(), fromPng.end(), true), 20) << "line, circle and text";
  EXPECT_TRUE(inkMissingFrom(fromPng, fromSvg).empty());
  EXPECT_TRUE(inkMissingFrom(fromSvg, fromPng).empty());
}

TEST(VectorPicture, PdfIsOnePageOfTheClientSizeInPoints) {
  VectorPicture vector(QSize(692, 362), kPictureGround);
  draw(vector);
  const QByteArray pdf = vector.pdfBytes("Test");
  ASSERT_TRUE(pdf.startsWith("%PDF-"));
  EXPECT_TRUE(pdf.contains("/MediaBox [0 0 692.000000 362.000000]"))
      << pdf.left(pdf.indexOf("/MediaBox") + 40).right(60).toStdString();
  EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
}

}  // namespace
}  // namespace desktop
