#include "desktop/program_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <iostream>
#include <string>
#include <vector>

#include "desktop/form_window.h"
#include "desktop/headless_runner.h"
#include "desktop/qt_translations.h"
#include "desktop/work_folder.h"
#include "shell/command_line.h"
#include "shell/file_identity.h"
#include "shell/process_setup.h"
#include "shell/termination_signals.h"
#include "shell/version.h"

namespace desktop {

int desktopMain(int argc, char** argv, const shell::ProgramDescription& program) {
  shell::prepareProcess();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  shell::HeadlessSettings settings;
  const shell::OptionTable options = shell::commandLineOptions(program, settings);
  // A program that opens data files takes one as the window's argument, and
  // headless as its file option's value.
  const std::string fileOption = program.openDataFile ? program.fileOption : std::string();
  const shell::CommandLine line = shell::parseCommandLine(options, arguments, fileOption);
  switch (line.mode) {
    case shell::Mode::window: {
      // A signal that ends the window's program takes its temporary files
      // with it and lets a run's lines being appended be made whole.
      shell::endCleanlyOnSignals();
      QApplication application(argc, argv);
      const QString name = QString::fromStdString(program.name);
      QApplication::setApplicationName(name);
      // The user's settings: ~/.config/gasrun-rankstep/NAME.conf.
      QApplication::setOrganizationName("gasrun-rankstep");
      QGuiApplication::setDesktopFileName(name);
      installQtTranslations(application, QLocale::system());
      if (program.changeFolder && isHomeOrRoot(QDir::currentPath())) {
        const QString folder = ownWorkFolder(name, QSettings().value("lastFolder").toString());
        if (!folder.isEmpty()) QDir::setCurrent(folder);
      }
      if (program.start) {
        const shell::RunOutcome started = shell::guardRun(program.start);
        if (started.failed()) {
          QMessageBox::critical(nullptr, QString::fromStdString(program.name),
                                QString::fromStdString(started.message));
          return 1;
        }
      }
      if (program.startNote) {
        const std::string note = program.startNote();
        if (!note.empty()) std::cerr << program.name << ": " << note << '\n';
      }
      FormWindow window(program);
      window.show();
      // A table asks how to read it, over the window.
      if (line.file) window.openDataFile(QFile::decodeName(QByteArray::fromStdString(*line.file)));
      return QApplication::exec();
    }
    case shell::Mode::help:
      std::cout << shell::helpText(program.name, options, fileOption);
      return 0;
    case shell::Mode::version:
      std::cout << shell::versionText(program.name);
      return 0;
    case shell::Mode::invalid:
      std::cerr << program.name << ": " << line.problem << '\n'
                << shell::usageText(program.name, options, fileOption);
      return 2;
    case shell::Mode::headless:
      break;
  }
  if (program.checkOptions) {
    if (const std::optional<std::string> problem = program.checkOptions()) {
      std::cerr << program.name << ": " << *problem << '\n'
                << shell::usageText(program.name, options, fileOption);
      return 2;
    }
  }
  // An output that names a data file or another output would destroy what
  // the run reads or writes: refused before anything is read or written.
  const std::vector<std::string> dataFiles =
      program.dataFiles ? program.dataFiles() : std::vector<std::string>{};
  if (const auto conflict = shell::outputConflict(shell::outputFiles(settings), dataFiles)) {
    std::cerr << program.name << ": " << *conflict << '\n'
              << shell::usageText(program.name, options, fileOption);
    return 2;
  }
  return runHeadless(program, settings);
}

}  // namespace desktop
