// gasrun: the hard-disk gas, its collision intervals and their tests.
#include "desktop/gasrun_program.h"
#include "desktop/program_main.h"

int main(int argc, char** argv) {
  desktop::GasrunProgramState program;
  return desktop::desktopMain(argc, argv, desktop::gasrunProgram(program));
}
