/*
 * Turns the drawing into PNG, SVG or PDF and delivers it to a file or the clipboard. savePicture
 * chains the steps: the suffix gives the format, pictureBytes encodes, and writeWholeFile stores
 * the bytes. Failures travel as values, an empty byte array from the encoders and a message text
 * from savePicture.
 */
#include "desktop/picture_file.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include "desktop/picture_strip.h"
#include "desktop/whole_file.h"

namespace desktop {

std::optional<PictureFormat> pictureFormatOf(const QString& path) {
  // Only the part after the last dot counts, in lower case: "run.2.PNG" gives "png". A name
  // without a dot gives an empty suffix and so no format.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "png") return PictureFormat::png;
  if (suffix == "svg") return PictureFormat::svg;
  if (suffix == "pdf") return PictureFormat::pdf;
  return std::nullopt;
}

QByteArray pictureBytes(PictureFormat format, const QImage& raster, const VectorPicture& vector,
                        const QString& title, const QString& resultLine) {
  switch (format) {
    case PictureFormat::svg:
      return vector.svgBytes(title, resultLine);
    case PictureFormat::pdf:
      return vector.pdfBytes(title, resultLine);
    case PictureFormat::png:
      break;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!withPictureStrip(raster, resultLine).save(&buffer, "PNG")) return {};
  return bytes;
}

QString savePicture(const QString& path, const QImage& raster, const VectorPicture& vector,
                    const QString& title, const QString& resultLine) {
  const std::optional<PictureFormat> format = pictureFormatOf(path);
  if (!format)
    return QString(
               "Das Bildformat von \"%1\" ist unbekannt: der Name muss auf .png, .svg oder "
               ".pdf enden.")
        .arg(QDir::toNativeSeparators(path));
  // The encoding comes before the target is touched, so a picture that cannot be made leaves an
  // existing file as it was.
  const QByteArray bytes = pictureBytes(*format, raster, vector, title, resultLine);
  if (bytes.isEmpty())
    return QString("Das Bild für \"%1\" kann nicht erzeugt werden.")
        .arg(QDir::toNativeSeparators(path));
  return writeWholeFile(path, bytes);
}

void copyPicture(const QImage& raster, const VectorPicture& vector, const QString& title,
                 const QString& resultLine) {
  auto* data = new QMimeData;
  data->setImageData(withPictureStrip(raster, resultLine));
  const QByteArray svg = vector.svgBytes(title, resultLine);
  // Without SVG bytes the raster image is still offered alone.
  if (!svg.isEmpty()) data->setData("image/svg+xml", svg);
  // The clipboard takes ownership of the QMimeData, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace desktop
