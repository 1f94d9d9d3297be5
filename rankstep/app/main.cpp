// rankstep: the stepwise permutation test of the series in "in.txt".
#include "desktop/program_main.h"
#include "rankstep/app/rankstep_program.h"

int main(int argc, char** argv) {
  rankstep::app::RankstepProgram program;
  return desktop::desktopMain(argc, argv, rankstep::app::rankstepProgram(program));
}
