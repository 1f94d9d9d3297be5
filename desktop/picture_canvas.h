// The picture outputs of the headless mode: a canvas that draws along with
// the runs and at the end becomes the bytes of an image file. Each kind is
// named by its option; a new kind (a vector format) joins by a row in
// pictureKinds().
#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace desktop {

class PictureCanvas : public platform::Canvas {
 public:
  // The file's bytes for the drawing as it is now, with the strip of the
  // result line beneath it (picture_strip.h); false when the encoder fails.
  virtual bool encode(std::string& bytes, const QString& resultLine) const = 0;
};

struct PictureKind {
  const char* option;  // "--png"
  // A canvas of the client size with the background colour and font
  // family of the form.
  std::function<std::unique_ptr<PictureCanvas>(QSize size, QColor background, QString font)> make;
};

const std::vector<PictureKind>& pictureKinds();

}  // namespace desktop
