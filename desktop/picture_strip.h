// The strip beneath every picture of the drawing (the window's saved and
// copied pictures, the headless PNG, SVG and PDF): the result line of the
// run, wrapped at blanks to the picture's width, black on white below a
// grey rule. The drawing above it stays as drawn; a picture without a
// result line (no run yet) has no strip.
//
// Needs a QGuiApplication for its fonts.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace desktop {

// The strip's height for a picture `width` pixels wide; 0 for an empty text.
int pictureStripHeight(int width, const QString& resultLine);

// Paints the strip into `area` (its height from pictureStripHeight).
void paintPictureStrip(QPainter& painter, QRect area, const QString& resultLine);

// The drawing with the strip beneath it.
QImage withPictureStrip(const QImage& drawing, const QString& resultLine);

}  // namespace desktop
