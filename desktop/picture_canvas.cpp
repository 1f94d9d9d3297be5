#include "desktop/picture_canvas.h"

#include "desktop/raster_canvas.h"
#include "desktop/vector_picture.h"

namespace desktop {

const std::vector<PictureKind>& pictureKinds() {
  static const std::vector<PictureKind> kinds = {
      {"--png",
       [](QSize size, QColor background, QString font) -> std::unique_ptr<PictureCanvas> {
         return std::make_unique<RasterCanvas>(size, background, std::move(font));
       }},
      {"--svg",
       [](QSize size, QColor background, QString font) -> std::unique_ptr<PictureCanvas> {
         return std::make_unique<VectorPicture>(size, background, std::move(font),
                                                VectorPicture::Format::svg);
       }},
      {"--pdf",
       [](QSize size, QColor background, QString font) -> std::unique_ptr<PictureCanvas> {
         return std::make_unique<VectorPicture>(size, background, std::move(font),
                                                VectorPicture::Format::pdf);
       }},
  };
  return kinds;
}

}  // namespace desktop
