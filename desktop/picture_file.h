// The window's drawing as a file or on the clipboard: PNG from the window's
// raster image, SVG and PDF from the recorded vector picture of the same
// drawing, each with the result line in a strip beneath it
// (picture_strip.h). The format follows the file name's suffix.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

#include "desktop/picture_canvas.h"
#include "desktop/vector_picture.h"

namespace desktop {

// By the suffix, in any case (".PNG" too); nothing for another suffix.
std::optional<PictureFormat> pictureFormatOf(const QString& path);

// The file contents; empty when the picture cannot be made. `title` names
// the drawing inside SVG and PDF.
QByteArray pictureBytes(PictureFormat format, const QImage& raster, const VectorPicture& vector,
                        const QString& title, const QString& resultLine);

// Writes the picture whole (whole_file.h); an empty text on success, else
// the German message for the user.
QString savePicture(const QString& path, const QImage& raster, const VectorPicture& vector,
                    const QString& title, const QString& resultLine);

// The raster picture, with the SVG beside it for programs that take vector
// graphics, onto the system clipboard.
void copyPicture(const QImage& raster, const VectorPicture& vector, const QString& title,
                 const QString& resultLine);

}  // namespace desktop
