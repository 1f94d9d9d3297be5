#include "desktop/picture_canvas.h"

#include "desktop/raster_canvas.h"

namespace desktop {

const std::vector<PictureKind>& pictureKinds() {
  static const std::vector<PictureKind> kinds = {
      {"--png",
       [](QSize size, QColor background, QString font) -> std::unique_ptr<PictureCanvas> {
         return std::make_unique<RasterCanvas>(size, background, std::move(font));
       }},
  };
  return kinds;
}

}  // namespace desktop
