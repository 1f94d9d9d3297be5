// The main function of every program the shell runs: without arguments the
// window (with a data file as the one argument, for a program that reads
// one), with --headless the headless runner, with --help the usage and the
// options; any other command line prints the problem and the usage on
// standard error and ends with status 2.
//
// The window speaks to the desktop as its own: the application's name and
// desktop entry are the program's, its settings lie in
// ~/.config/gasrun-rankstep/NAME.conf, Qt's texts follow the user's
// language (qt_translations.h), and a program that works in its working
// folder takes a folder of the user's own when started in the home folder
// (work_folder.h).
//
//   int main(int argc, char** argv) {
//     MyProgram program;                       // the program's state
//     return desktop::desktopMain(argc, argv, myProgram(program));
//   }
#pragma once

#include "shell/program_description.h"

namespace desktop {

int desktopMain(int argc, char** argv, const shell::ProgramDescription& program);

}  // namespace desktop
