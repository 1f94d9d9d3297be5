/*
 * Builds the window as plain data, the positions and texts of its controls, with callbacks for the
 * parts that act. Typing in a field passes its text to the program's state, and a click runs the
 * calculation on that state and leaves the result in the program object. The callbacks keep a
 * reference to that object, so it must outlive the form.
 */
#include "gasrun/app/gasrun_form.h"

namespace gasrun::app {

shell::FormDescription gasrunForm(GasrunProgram& program) {
  shell::FormDescription form;
  form.caption = "Überprüfung auf das Vorliegen unabhängiger identisch exponentialverteilter Daten";
  form.left = 141;
  form.top = 126;
  form.width = 775;
  form.height = 584;
  form.background = shell::ColourRole::light;  // clBtnHighlight
  form.controls = {
      {.kind = shell::ControlKind::label,
       .name = "Label2",
       .left = 24,
       .top = 24,
       .width = 126,
       .height = 24,
       .text = "Spezifikationen",
       .fontPixelHeight = 19},
      {.kind = shell::ControlKind::label,
       .name = "Label1",
       .left = 24,
       .top = 64,
       .width = 54,
       .height = 13,
       .text = "Temperatur"},
      {.kind = shell::ControlKind::edit,
       .name = "Edit1",
       .left = 24,
       .top = 80,
       .width = 121,
       .height = 21,
       .text = "300",
       .tabOrder = 1,
       .onChange = [&program](const std::string& text) { edit1Change(program.state, text); }},
      {.kind = shell::ControlKind::label,
       .name = "Label3",
       .left = 24,
       .top = 128,
       .width = 83,
       .height = 13,
       .text = "Anzahl Ereignisse"},
      {.kind = shell::ControlKind::edit,
       .name = "Edit2",
       .left = 24,
       .top = 144,
       .width = 121,
       .height = 21,
       .text = "1000",
       .tabOrder = 2,
       .onChange = [&program](const std::string& text) { edit2Change(program.state, text); }},
      {.kind = shell::ControlKind::label,
       .name = "Label4",
       .left = 24,
       .top = 176,
       .width = 119,
       .height = 104,
       .text =
           "Für die Temperatur kann eine positive reelle Zahl gewählt werden. Für die Anzahl der "
           "Ereignisse eine natürliche Zahl. Ohne Spezifikation wird mit 300 und 1000 gerechnet.",
       .wordWrap = true},
      {.kind = shell::ControlKind::button,
       .name = "Button1",
       .left = 632,
       .top = 8,
       .width = 121,
       .height = 33,
       .text = "Berechnen",
       .tabOrder = 0,
       .onClick =
           [&program](platform::Canvas& canvas, const platform::RunRequest& request) {
             // The request is const, so the seed and the permutations are set on a copy.
             platform::RunRequest run = request;
             // A seed in the request wins; windowSeed only fills a gap, and with neither the run
             // gets no seed from here.
             if (!run.seed) run.seed = program.windowSeed;
             // The program's permutations replace any in the request.
             run.permutations = program.permutations;
             // openIntervalFile must have run before the first click, since the interval file is
             // dereferenced here.
             button1Click(program.state, canvas, *program.intervalFile, program.random, run,
                          program.result, program.engine);
           }},
  };
  return form;
}

}  // namespace gasrun::app
