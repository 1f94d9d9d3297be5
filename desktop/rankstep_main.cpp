// rankstep: the stepwise permutation test of the series in "in.txt".
#include "desktop/program_main.h"
#include "desktop/rankstep_program.h"
#include "rankstep/rankstep_state.h"

int main(int argc, char** argv) {
  rankstep::RankstepState state;
  return desktop::desktopMain(argc, argv, desktop::rankstepProgram(state));
}
