#include "desktop/window_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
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
      .chooseFolder =
          [](QWidget* parent, const QString& folder) {
            return QFileDialog::getExistingDirectory(parent, "Arbeitsordner wählen", folder);
          },
      .showAbout = [](QWidget* parent, const QString& title,
                      const QString& text) { QMessageBox::about(parent, title, text); },
      .confirmCloseDuringRun =
          [](QWidget* parent) {
            QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                            "Die Berechnung läuft noch. Soll sie abgebrochen und das Programm "
                            "beendet werden?",
                            QMessageBox::NoButton, parent);
            QPushButton* stop = box.addButton("Abbrechen und &beenden", QMessageBox::AcceptRole);
            box.addButton("&Weiterrechnen", QMessageBox::RejectRole);
            box.setDefaultButton(stop);
            box.exec();
            return box.clickedButton() == stop;
          },
  };
}

}  // namespace desktop
