/*
 * Maps each PictureFormat to its canvas: PNG gets a RasterCanvas, while SVG and PDF share
 * VectorPicture and differ only in the format it is told. The font is moved into the one canvas
 * that is made.
 */
#include "desktop/picture_canvas.h"

#include "desktop/raster_canvas.h"
#include "desktop/vector_picture.h"

namespace desktop {

std::unique_ptr<PictureCanvas> makePictureCanvas(PictureFormat format, QSize size,
                                                 QColor background, QString font) {
  switch (format) {
    case PictureFormat::png:
      return std::make_unique<RasterCanvas>(size, background, std::move(font));
    case PictureFormat::svg:
      return std::make_unique<VectorPicture>(size, background, std::move(font),
                                             VectorPicture::Format::svg);
    case PictureFormat::pdf:
      return std::make_unique<VectorPicture>(size, background, std::move(font),
                                             VectorPicture::Format::pdf);
  }
  // Reached only by a value outside the three enumerators.
  return nullptr;
}

}  // namespace desktop
