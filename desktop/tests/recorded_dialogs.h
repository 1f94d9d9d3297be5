// The window's dialogs replaced for the tests: each file chooser returns
// the path set beforehand and records where it started; the "Über ..." box
// and the guide's opening are recorded, not shown.
#pragma once

#include <QString>
#include <QUrl>
#include <vector>

#include "desktop/window_dialogs.h"

namespace desktop::testing {

struct RecordedDialogs {
  QString chosenFile;           // what the next chooser returns ("": cancelled)
  std::vector<QString> starts;  // each chooser's folder or suggestion
  std::vector<QUrl> opened;
  QString aboutTitle;
  QString aboutText;

  WindowDialogs dialogs() {
    const auto choose = [this](QWidget*, const QString& start) {
      starts.push_back(start);
      return chosenFile;
    };
    return {
        .chooseDataFile = choose,
        .choosePictureFile = choose,
        .chooseExportFile = choose,
        .showAbout =
            [this](QWidget*, const QString& title, const QString& text) {
              aboutTitle = title;
              aboutText = text;
            },
        .openUrl =
            [this](const QUrl& url) {
              opened.push_back(url);
              return true;
            },
    };
  }
};

}  // namespace desktop::testing
