// rankstep's window Form1: the edit field for t (Edit1, change handler
// edit1Change), the button "Berechnen" (Button1, whose click is the run on
// the program's data file) and the label above the field.
#pragma once

#include "rankstep/app/rankstep_program.h"
#include "shell/form_description.h"

namespace rankstep::app {

shell::FormDescription rankstepForm(RankstepProgram& program);

}  // namespace rankstep::app
