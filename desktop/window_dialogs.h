// The dialogs the window's commands open: the file and folder dialogs, the
// "Über ..." box, and the question before closing during a run. Tests
// replace them, so that a command runs without a modal dialog. Their
// buttons speak the user's language through Qt's own translations
// (qt_translations.h).
#pragma once

#include <QAbstractFileIconProvider>
#include <QString>
#include <functional>
#include <optional>

#include "desktop/import_dialog.h"

class QFileDialog;
class QWidget;

namespace desktop {

struct WindowDialogs {
  // Each chooser returns the chosen path, or an empty text when the user
  // cancels.
  // A data file to read, starting in `folder`.
  std::function<QString(QWidget* parent, const QString& folder)> chooseDataFile;
  // A picture file to write: PNG, SVG or PDF; a name without a suffix
  // takes that of the chosen type.
  std::function<QString(QWidget* parent, const QString& suggestion)> choosePictureFile;
  // A results file to write: the report (JSON) or the tests (CSV).
  std::function<QString(QWidget* parent, const QString& suggestion)> chooseExportFile;
  // A folder to work in, starting in `folder`.
  std::function<QString(QWidget* parent, const QString& folder)> chooseFolder;
  std::function<void(QWidget* parent, const QString& title, const QString& text)> showAbout;
  // Asked when the window is closed while a run lasts: true to stop the run
  // and close, false to let it go on.
  std::function<bool(QWidget* parent)> confirmCloseDuringRun;
  // How to read a data file that looks like a table (import_dialog.h);
  // none when the user cancels.
  std::function<std::optional<ImportChoice>(QWidget* parent, const QString& path,
                                            const FileHead& head)>
      chooseImport;
};

// Qt's file dialogs and message boxes.
WindowDialogs standardDialogs();

// How every file dialog of the window shows files: icons by the kind of
// entry, type names by the file's name; nothing is opened or read. Qt's own
// provider guesses a file's type from its first bytes, which reads files
// the user only looks at and blocks for ever on a special file that never
// answers (/proc/kmsg as root).
class NameOnlyIconProvider : public QAbstractFileIconProvider {
 public:
  using QAbstractFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

// Sets a file dialog up to show files by name only, with `provider`, which
// must outlive the dialog: Qt's own dialog, not the desktop's, which
// guesses types likewise beyond the program's reach.
void showFilesByName(QFileDialog& dialog, NameOnlyIconProvider& provider);

}  // namespace desktop
