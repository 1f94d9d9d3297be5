// The window's dialogs replaced for the tests: each file chooser returns
// the path set beforehand and records where it started; the "Über ..." box
// and the guide's opening are recorded, not shown.
#pragma once

#include <QString>
#include <vector>

#include "desktop/window_dialogs.h"

namespace desktop::testing {

struct RecordedDialogs {
  QString chosenFile;           // what the next chooser returns ("": cancelled)
  std::vector<QString> starts;  // each chooser's folder or suggestion
  QString aboutTitle;
  QString aboutText;
  bool stopOnClose = true;  // the answer to the question before closing
  int closeQuestions = 0;

  WindowDialogs dialogs() {
    const auto choose = [this](QWidget*, const QString& start) {
      starts.push_back(start);
      return chosenFile;
    };
    return {
        .chooseDataFile = choose,
        .choosePictureFile = choose,
        .chooseExportFile = choose,
        .chooseFolder = choose,
        .showAbout =
            [this](QWidget*, const QString& title, const QString& text) {
              aboutTitle = title;
              aboutText = text;
            },
        .confirmCloseDuringRun =
            [this](QWidget*) {
              ++closeQuestions;
              return stopOnClose;
            },
    };
  }
};

}  // namespace desktop::testing
