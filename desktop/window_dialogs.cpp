#include "desktop/window_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <utility>
#include <vector>

namespace desktop {

namespace {

struct FileType {
  QString filter;  // "PNG-Bild (*.png)"
  QString suffix;  // "png"
};

QString chooseFileToWrite(QWidget* parent, const QString& caption, const QString& suggestion,
                          const std::vector<FileType>& types) {
  QFileDialog dialog(parent, caption, suggestion);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList filters;
  for (const FileType& type : types) filters << type.filter;
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(types.front().suffix);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, &types](const QString& filter) {
                     for (const FileType& type : types)
                       if (type.filter == filter) dialog.setDefaultSuffix(type.suffix);
                   });
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}

}  // namespace

WindowDialogs standardDialogs() {
  return {
      .chooseDataFile =
          [](QWidget* parent, const QString& folder) {
            return QFileDialog::getOpenFileName(parent, "Datendatei öffnen", folder,
                                                "Alle Dateien (*);;Textdateien (*.txt)");
          },
      .choosePictureFile =
          [](QWidget* parent, const QString& suggestion) {
            return chooseFileToWrite(parent, "Bild speichern unter", suggestion,
                                     {{"PNG-Bild (*.png)", "png"},
                                      {"SVG-Grafik (*.svg)", "svg"},
                                      {"PDF-Dokument (*.pdf)", "pdf"}});
          },
      .chooseExportFile =
          [](QWidget* parent, const QString& suggestion) {
            return chooseFileToWrite(
                parent, "Ergebnisse exportieren", suggestion,
                {{"Bericht als JSON (*.json)", "json"}, {"Tests als CSV (*.csv)", "csv"}});
          },
      .showAbout = [](QWidget* parent, const QString& title,
                      const QString& text) { QMessageBox::about(parent, title, text); },
      .openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); },
  };
}

}  // namespace desktop
