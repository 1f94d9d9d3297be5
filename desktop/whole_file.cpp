#include "desktop/whole_file.h"

#include <QDir>
#include <QSaveFile>

namespace desktop {

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
    return {};
  return QString("Die Datei \"%1\" kann nicht geschrieben werden: %2")
      .arg(QDir::toNativeSeparators(path), file.errorString());
}

}  // namespace desktop
