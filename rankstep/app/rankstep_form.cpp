/*
 * Describes the window as data: controls with positions, texts and handlers. Typing in the field
 * updates the program's state, and a click on the button starts a run from that state, leaving its
 * result in the program.
 */
#include "rankstep/app/rankstep_form.h"

#include "rankstep/calculation_run.h"

namespace rankstep::app {

// The handlers keep a reference to the program, which must therefore outlive the form.
shell::FormDescription rankstepForm(RankstepProgram& program) {
  shell::FormDescription form;
  form.caption = "Berechnung Permuationstests in 250er Schritten";
  form.left = 203;
  form.top = 217;
  form.width = 700;
  form.height = 389;
  form.background = shell::ColourRole::highlightedText;  // clHighlightText
  form.controls = {
      {.kind = shell::ControlKind::label,
       .name = "Label1",
       .left = 56,
       .top = 16,
       .width = 176,
       .height = 13,
       .text = "Eingabe der Teilvektorlänge t (max 8)"},
      {.kind = shell::ControlKind::button,
       .name = "Button1",
       .left = 560,
       .top = 8,
       .width = 113,
       .height = 25,
       .text = "Berechnen",
       .tabOrder = 0,
       .onClick =
           [&program](platform::Canvas& canvas, const platform::RunRequest& request) {
             // The request is const, so a copy takes the program's settings. They are read at the
             // click, so a file or table chosen after the form was built counts.
             platform::RunRequest run = request;
             run.dataPath = program.dataPath();
             run.table = program.table;
             run.permutations = program.permutations;
             button1Click(program.state, canvas, run, &program.result, program.fitChart);
           }},
      {.kind = shell::ControlKind::edit,
       .name = "Edit1",
       .left = 24,
       .top = 8,
       .width = 25,
       .height = 21,
       .text = "2",
       .tabOrder = 1,
       .remember = true,
       .onChange = [&program](const std::string& text) { edit1Change(program.state, text); }},
  };
  return form;
}

}  // namespace rankstep::app
