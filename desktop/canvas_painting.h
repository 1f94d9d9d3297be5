// How a canvas operation looks, for every picture the programs make: the
// window's image, the PNG, and the SVG and PDF pictures. One set of rules
// painted through QPainter, so the three pictures show the same thing.
//
// - clear fills the area with the background colour (the window's Refresh).
// - Lines are 1 pixel wide, not antialiased, and like the classic LineTo
//   they leave out their end point, which the next line starts on.
// - Texts use the font family (Liberation Sans, close to the classic sans
//   serif), not antialiased, at round(points * 96 / 72) pixels: 8 points
//   are 11 pixels, 14 points 19. A text stands with its upper left corner at
//   the given point and, as on the classic canvas with its solid brush, on a
//   box of the background colour.
// - An ellipse fills its bounding box x1..x2-1, y1..y2-1 (right and bottom
//   edge excluded) with the background colour and outlines it with the pen.
//
// Needs a QGuiApplication for its fonts.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <string_view>

#include "platform/canvas.h"
#include "platform/text_metrics.h"

namespace desktop {

inline constexpr const char* kCanvasFontFamily = "Liberation Sans";

QColor toColor(platform::Rgb color);

// The pixel height of a font of `points` points at 96 pixels per inch.
int pixelSize(int points);

// What the operations leave behind for the next ones: colours, font size,
// pen position; and what the picture is drawn on.
struct PaintState {
  QColor background;
  QString fontFamily = kCanvasFontFamily;
  QColor penColor{Qt::black};
  QColor fontColor{Qt::black};
  int fontPoints = 8;
  QPoint position;
};

// The sizes of texts as paintText draws them in `fontFamily`.
platform::TextMetrics canvasTextMetrics(const QString& fontFamily);

void paintClear(QPainter& painter, const PaintState& state, QRect area);
// A line from the pen position to (x, y); the pen moves there.
void paintLine(QPainter& painter, PaintState& state, int x, int y);
void paintText(QPainter& painter, const PaintState& state, int x, int y, std::string_view text);
void paintEllipse(QPainter& painter, const PaintState& state, int x1, int y1, int x2, int y2);

}  // namespace desktop
