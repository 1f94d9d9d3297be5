// The window's dialogs replaced for the tests: each file chooser returns
// the path set beforehand and records where it started; the "Über ..." box
// and the guide's opening are recorded, not shown; the import dialog
// returns the choice set beforehand.
#pragma once

#include <QString>
#include <optional>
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
  // The import dialog's answer (none: cancelled), and the files it was
  // shown for.
  std::optional<ImportChoice> importChoice;
  std::vector<QString> imports;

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
        .chooseImport =
            [this](QWidget*, const QString& path, const FileHead&) {
              imports.push_back(path);
              return importChoice;
            },
    };
  }
};

}  // namespace desktop::testing
