#include "desktop/whole_file.h"

#include <QDir>
#include <QFile>
#include <string_view>

#include "shell/whole_file.h"

namespace desktop {

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
  // The name as the file system takes it, byte for byte.
  shell::WholeFile file(QFile::encodeName(path).toStdString());
  if (file.ok() &&
      file.commit(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
    return {};
  return QString("Die Datei \"%1\" kann nicht geschrieben werden: %2")
      .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(file.reason().c_str()));
}

}  // namespace desktop
