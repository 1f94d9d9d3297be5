/*
 * Chooses a working folder by trying candidates in order, passing over the home folder and the
 * root and taking the first that exists or can be created.
 */
#include "desktop/work_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace desktop {

bool isHomeOrRoot(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical == QFileInfo(QDir::homePath()).canonicalFilePath() || canonical == "/";
}

QString ownWorkFolder(const QString& program, const QString& remembered) {
  if (!remembered.isEmpty() && QFileInfo(remembered).isDir() && !isHomeOrRoot(remembered))
    return QFileInfo(remembered).absoluteFilePath();
  for (const auto location :
       {QStandardPaths::DocumentsLocation, QStandardPaths::GenericDataLocation}) {
    const QString base = QStandardPaths::writableLocation(location);
    // Where the documents folder is set to the home folder itself, the data folder is tried next.
    if (base.isEmpty() || isHomeOrRoot(base)) continue;
    const QString folder = QDir(base).filePath(program);
    if (QDir().mkpath(folder)) return folder;
  }
  return {};
}

}  // namespace desktop
