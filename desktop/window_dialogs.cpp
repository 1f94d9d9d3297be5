/*
 * Builds the window's modal dialogs and hands them out as a table of functions. The three file
 * choosers follow one path: create the icon provider, create the dialog, switch it to name-only
 * display, configure it, run it, and return the first selected path or an empty text. The switch
 * comes before the other settings because Qt wants the choice of a non-native dialog made before
 * the dialog's properties are changed.
 */
#include "desktop/window_dialogs.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStringList>
#include <utility>
#include <vector>

namespace desktop {

namespace {

// The filter text doubles as the key by which a chosen filter finds its suffix, so it must be
// unique within a list.
struct FileType {
  QString filter;  // "PNG-Bild (*.png)"
  QString suffix;  // "png"
};

QString chooseFileToWrite(QWidget* parent, const QString& caption, const QString& suggestion,
                          const std::vector<FileType>& types) {
  // Declared before the dialog so that it is destroyed after it: the dialog stores only a pointer
  // and does not own the provider. The other choosers rely on the same order.
  NameOnlyIconProvider provider;
  QFileDialog dialog(parent, caption, suggestion);
  showFilesByName(dialog, provider);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList filters;
  for (const FileType& type : types) filters << type.filter;
  dialog.setNameFilters(filters);
  // Matches the filter that is selected at first. The list must not be empty, since front() has no
  // fallback.
  dialog.setDefaultSuffix(types.front().suffix);
  // Keeps the default suffix in step with the filter: after a switch to "SVG-Grafik (*.svg)" the
  // name "bild" becomes "bild.svg", while a typed "bild.png" keeps its own suffix. The captured
  // references stay valid because exec() returns before dialog and types go away.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, &types](const QString& filter) {
                     for (const FileType& type : types)
                       if (type.filter == filter) dialog.setDefaultSuffix(type.suffix);
                   });
  if (dialog.exec() != QDialog::Accepted) return {};
  // value(0) gives an empty text for an empty list, where an index would be out of range.
  return dialog.selectedFiles().value(0);
}

QString chooseFileToRead(QWidget* parent, const QString& caption, const QString& folder,
                         const QStringList& filters) {
  NameOnlyIconProvider provider;
  QFileDialog dialog(parent, caption, folder);
  showFilesByName(dialog, provider);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}

QString chooseExistingFolder(QWidget* parent, const QString& caption, const QString& folder) {
  NameOnlyIconProvider provider;
  QFileDialog dialog(parent, caption, folder);
  showFilesByName(dialog, provider);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}

}  // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
  // Roots are directories too, so this test must come before the next one. What is neither, a FIFO
  // for example, gets the plain file icon.
  if (info.isRoot()) return icon(Drive);
  if (info.isDir()) return icon(Folder);
  return icon(File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
  // Folders, drives and links Qt names without reading.
  if (!info.isFile()) return QAbstractFileIconProvider::type(info);
  // Matches the name against the known patterns only. "werte.txt" gets the description of its text
  // type; "messwerte" matches no pattern, the list is empty, and the type reads "Datei".
  const QList<QMimeType> byName = QMimeDatabase().mimeTypesForFileName(info.fileName());
  if (byName.isEmpty() || byName.front().comment().isEmpty()) return "Datei";
  return byName.front().comment();
}

void showFilesByName(QFileDialog& dialog, NameOnlyIconProvider& provider) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&provider);
}

WindowDialogs standardDialogs() {
  // Designated initializers must follow the order in which WindowDialogs declares its members.
  return {
      .chooseDataFile =
          [](QWidget* parent, const QString& folder) {
            // The first filter is the one in force when the dialog opens, so data files without a
            // suffix are visible at once.
            return chooseFileToRead(parent, "Datendatei öffnen", folder,
                                    {"Alle Dateien (*)", "Textdateien (*.txt)"});
          },
      .choosePictureFile =
          [](QWidget* parent, const QString& suggestion) {
            // Only the path is returned, not the chosen type, so the suffix is all that tells the
            // formats apart.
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
            return chooseExistingFolder(parent, "Arbeitsordner wählen", folder);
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
            // Enter therefore stops the run and closes.
            box.setDefaultButton(stop);
            box.exec();
            // Compares with the one button that means stop, so Escape or closing the box counts as
            // going on.
            return box.clickedButton() == stop;
          },
      .chooseImport = chooseImport,
  };
}

}  // namespace desktop
