#include "desktop/program_main.h"

#include <QApplication>
#include <QMessageBox>
#include <iostream>
#include <string>
#include <vector>

#include "desktop/form_window.h"

namespace desktop {

int desktopMain(int argc, char** argv, const DesktopProgram& program) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const CommandLine line = parseCommandLine(program.kind, arguments);
  switch (line.mode) {
    case Mode::window: {
      QApplication application(argc, argv);
      QApplication::setApplicationName(programName(program.kind));
      if (program.start) {
        const RunOutcome started = guardRun(program.start);
        if (started.failed()) {
          QMessageBox::critical(nullptr, programName(program.kind),
                                QString::fromStdString(started.message));
          return 1;
        }
      }
      FormWindow window(program.form());
      window.show();
      return QApplication::exec();
    }
    case Mode::help:
      std::cout << usageText(program.kind);
      return 0;
    case Mode::invalid:
      std::cerr << programName(program.kind) << ": " << line.problem << '\n'
                << usageText(program.kind);
      return 2;
    case Mode::headless:
      break;
  }
  if (program.start) {
    const RunOutcome started = guardRun(program.start);
    if (started.failed()) {
      std::cerr << started.message << '\n';
      return 1;
    }
  }
  const HeadlessProgram headless = program.headless(line.options);
  return runHeadless(program.kind, program.form(), line.options, headless);
}

}  // namespace desktop
