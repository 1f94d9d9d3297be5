// The dialogs the window's commands open: the file and folder dialogs, the
// "Über ..." box, and the question before closing during a run. Tests
// replace them, so that a command runs without a modal dialog. Their
// buttons speak the user's language through Qt's own translations
// (qt_translations.h).
#pragma once

#include <QString>
#include <functional>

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
};

// Qt's file dialogs and message boxes.
WindowDialogs standardDialogs();

}  // namespace desktop
