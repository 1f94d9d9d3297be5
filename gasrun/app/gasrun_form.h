// gasrun's window Form1: the temperature (Edit1) and event count (Edit2)
// fields with their change handlers, the labels, and the button
// "Berechnen" (Button1), whose click is the calculation run.
#pragma once

#include "gasrun/app/gasrun_program.h"
#include "shell/form_description.h"

namespace gasrun::app {

shell::FormDescription gasrunForm(GasrunProgram& program);

}  // namespace gasrun::app
