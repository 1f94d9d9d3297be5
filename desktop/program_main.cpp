#include "desktop/program_main.h"

#include <QApplication>
#include <QMessageBox>
#include <iostream>
#include <string>
#include <vector>

#include "desktop/form_window.h"
#include "desktop/headless_runner.h"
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
  // A program that opens data files takes one as the window's argument.
  const bool takesFile = static_cast<bool>(program.openDataFile);
  const shell::CommandLine line = shell::parseCommandLine(options, arguments, takesFile);
  switch (line.mode) {
    case shell::Mode::window: {
      // A signal that ends the window's program takes its temporary files
      // with it and lets a run's lines being appended be made whole.
      shell::endCleanlyOnSignals();
      QApplication application(argc, argv);
      QApplication::setApplicationName(QString::fromStdString(program.name));
      if (program.start) {
        const shell::RunOutcome started = shell::guardRun(program.start);
        if (started.failed()) {
          QMessageBox::critical(nullptr, QString::fromStdString(program.name),
                                QString::fromStdString(started.message));
          return 1;
        }
      }
      if (line.file) program.openDataFile(*line.file);
      FormWindow window(program);
      window.show();
      return QApplication::exec();
    }
    case shell::Mode::help:
      std::cout << shell::helpText(program.name, options, takesFile);
      return 0;
    case shell::Mode::version:
      std::cout << shell::versionText(program.name);
      return 0;
    case shell::Mode::invalid:
      std::cerr << program.name << ": " << line.problem << '\n'
                << shell::usageText(program.name, options, takesFile);
      return 2;
    case shell::Mode::headless:
      break;
  }
  // An output that names a data file or another output would destroy what
  // the run reads or writes: refused before anything is read or written.
  const std::vector<std::string> dataFiles =
      program.dataFiles ? program.dataFiles() : std::vector<std::string>{};
  if (const auto conflict = shell::outputConflict(shell::outputFiles(settings), dataFiles)) {
    std::cerr << program.name << ": " << *conflict << '\n'
              << shell::usageText(program.name, options, takesFile);
    return 2;
  }
  return runHeadless(program, settings);
}

}  // namespace desktop
