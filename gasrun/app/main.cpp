// gasrun: the hard-disk gas, its collision intervals and their tests.
#include "desktop/program_main.h"
#include "gasrun/app/gasrun_program.h"

int main(int argc, char** argv) {
  gasrun::app::GasrunProgram program;
  return desktop::desktopMain(argc, argv, gasrun::app::gasrunProgram(program));
}
