// Writing a file from the window whole: shell::WholeFile's temporary file
// beside the target, forced to the disk and renamed into place, so a failed
// write (a full disk, a folder without write access) leaves the target as
// it was and no partial file; the same as the headless outputs.
#pragma once

#include <QByteArray>
#include <QString>

namespace desktop {

// An empty text on success, else the German message for the user.
QString writeWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace desktop
