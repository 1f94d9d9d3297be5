// Writing a file whole: the bytes go to a temporary file beside the target,
// which is renamed into place only when every byte is written, so a failed
// write (a full disk, a folder without write access) leaves the target as
// it was and no partial file.
#pragma once

#include <QByteArray>
#include <QString>

namespace desktop {

// An empty text on success, else the German message for the user.
QString writeWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace desktop
