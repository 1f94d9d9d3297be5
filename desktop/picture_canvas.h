// The picture outputs: a canvas that draws along with the runs and at the
// end becomes the bytes of an image file, in one of the formats the
// pictures are written in.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <memory>
#include <string>

#include "platform/canvas.h"

namespace desktop {

enum class PictureFormat { png, svg, pdf };

class PictureCanvas : public platform::Canvas {
 public:
  // The file's bytes for the drawing as it is now, with the strip of the
  // result line beneath it (picture_strip.h); false when the encoder fails.
  virtual bool encode(std::string& bytes, const QString& resultLine) const = 0;
};

// A canvas of the client size with the background colour and font family
// of the form, for a picture in `format`.
std::unique_ptr<PictureCanvas> makePictureCanvas(PictureFormat format, QSize size,
                                                 QColor background, QString font);

}  // namespace desktop
