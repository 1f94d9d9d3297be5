/*
 * Records canvas calls as a list of operations and replays the list through a QPainter, into an
 * SVG, a PDF or a painter the caller brings. Two copies of the paint state go with the list:
 * current_ follows the calls as they arrive, start_ holds what was in force when the list began. A
 * replay sets out from start_ and changes its own state as it goes. The file writers run a fresh
 * replay each time, while paintNew can resume one the caller keeps.
 */
#include "desktop/vector_picture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "desktop/picture_strip.h"

namespace desktop {

namespace {
// The SVG keeps the window's 96 pixels per inch; the PDF takes one point
// per pixel, since a PDF page measures whole points.
constexpr int kSvgUnitsPerInch = 96;
constexpr int kPdfUnitsPerInch = 72;
}  // namespace

VectorPicture::VectorPicture(QSize size, QColor background, QString fontFamily, Format format)
    : size_(size), format_(format) {
  // Background and font family are set only here and reach replays through start_; without the
  // copy into it, a replay before the first clear would lack them.
  current_.background = std::move(background);
  current_.fontFamily = std::move(fontFamily);
  start_ = current_;
}

// Everything drawn so far is erased: only what follows shows. Colours, font
// size and pen position carry over, as on the window's canvas.
void VectorPicture::clear() {
  operations_.clear();
  // After moveTo(5, 5), lineTo(190, 110) and clear(), start_ has the position (190, 110): a lineTo
  // that follows begins there, though the operations that moved the pen are gone.
  start_ = current_;
  // The new number makes existing replays start over. Without it, one that stood at 5 would skip
  // the first five operations of the new list.
  ++drawing_;
}

void VectorPicture::setPenColor(platform::Rgb color) {
  // The next clear() needs the colour in current_, a replay needs it as an operation; the other
  // setters and the pen moves keep both in step likewise.
  current_.penColor = toColor(color);
  keep(Kind::penColor, color.r, color.g, color.b);
}

void VectorPicture::setFontSize(int points) {
  current_.fontPoints = points;
  keep(Kind::fontSize, points);
}

void VectorPicture::setFontColor(platform::Rgb color) {
  current_.fontColor = toColor(color);
  keep(Kind::fontColor, color.r, color.g, color.b);
}

void VectorPicture::moveTo(int x, int y) {
  current_.position = QPoint(x, y);
  keep(Kind::moveTo, x, y);
}

void VectorPicture::lineTo(int x, int y) {
  current_.position = QPoint(x, y);
  keep(Kind::lineTo, x, y);
}

void VectorPicture::textOut(int x, int y, std::string_view text) {
  // The text is copied, since the caller's characters need not outlive the call.
  operations_.push_back({Kind::text, x, y, 0, 0, std::string(text)});
}

void VectorPicture::ellipse(int x1, int y1, int x2, int y2) {
  keep(Kind::ellipse, x1, y1, x2, y2);
}

void VectorPicture::keep(Kind kind, int a, int b, int c, int d) {
  operations_.push_back({kind, a, b, c, d, {}});
}

void VectorPicture::apply(QPainter& painter, PaintState& state, const Operation& op) const {
  switch (op.kind) {
    case Kind::penColor:
      state.penColor = QColor(op.a, op.b, op.c);
      break;
    case Kind::fontSize:
      state.fontPoints = op.a;
      break;
    case Kind::fontColor:
      state.fontColor = QColor(op.a, op.b, op.c);
      break;
    case Kind::moveTo:
      state.position = QPoint(op.a, op.b);
      break;
    case Kind::lineTo:
      paintLine(painter, state, op.a, op.b);
      break;
    case Kind::text:
      paintText(painter, state, op.a, op.b, op.text);
      break;
    case Kind::ellipse:
      paintEllipse(painter, state, op.a, op.b, op.c, op.d);
      break;
  }
}

void VectorPicture::paintNew(QPainter& painter, Replay& replay) const {
  // A new replay has drawing 0 and drawing_ starts at 1, so the first call always takes this
  // branch. Later, a replay with next at 3 and five operations in the list paints just numbers 3
  // and 4.
  if (replay.drawing != drawing_) {
    replay = {drawing_, 0, start_};
    paintClear(painter, replay.state, QRect(QPoint(0, 0), size_));
  }
  for (; replay.next < operations_.size(); ++replay.next)
    apply(painter, replay.state, operations_[replay.next]);
}

// The drawing, held to its area as the window's client area holds it, and
// the strip beneath.
void VectorPicture::paint(QPainter& painter, const QString& resultLine) const {
  const QRect area(QPoint(0, 0), size_);
  painter.save();
  painter.setClipRect(area);
  Replay replay;
  paintNew(painter, replay);
  // Lifts the clip again; the strip lies below the area and would otherwise be cut away.
  painter.restore();
  const int strip = pictureStripHeight(size_.width(), resultLine);
  if (strip > 0)
    paintPictureStrip(painter, QRect(0, size_.height(), size_.width(), strip), resultLine);
}

QByteArray VectorPicture::svgBytes(const QString& title, const QString& resultLine) const {
  const QSize size(size_.width(), size_.height() + pictureStripHeight(size_.width(), resultLine));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  generator.setResolution(kSvgUnitsPerInch);
  generator.setTitle(title);
  QPainter painter;
  if (!painter.begin(&generator)) return {};
  paint(painter, resultLine);
  // The generator completes the document when painting ends, so bytes may be returned only after
  // this.
  if (!painter.end()) return {};
  return bytes;
}

QByteArray VectorPicture::pdfBytes(const QString& title, const QString& resultLine) const {
  const QSize size(size_.width(), size_.height() + pictureStripHeight(size_.width(), resultLine));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfUnitsPerInch);
    writer.setTitle(title);
    writer.setCreator(title);
    // Portrait keeps width and height as given, even for a wide page such as 692 x 362; Landscape
    // would swap them.
    writer.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Point), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) return {};
    paint(painter, resultLine);
    if (!painter.end()) return {};
  }
  return bytes;
}

bool VectorPicture::encode(std::string& bytes, const QString& resultLine) const {
  const QString title = QCoreApplication::applicationName();
  const QByteArray data =
      format_ == Format::svg ? svgBytes(title, resultLine) : pdfBytes(title, resultLine);
  // On failure the caller's bytes keep their old contents.
  if (data.isEmpty()) return false;
  bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
  return true;
}

}  // namespace desktop
