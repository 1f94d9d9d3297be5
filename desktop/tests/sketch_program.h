// A small program of the tests' own for the window: a 200 x 120 form with
// a label, an edit field (remembered in the settings) and a button whose
// run draws a known sketch; a long run goes on until it is asked to stop.
#pragma once

#include <string>

#include "platform/canvas.h"
#include "shell/program_description.h"

namespace desktop::testing {

struct Sketch {
  std::string fieldText;  // as the change handler last reported it
  int runs = 0;
  bool longRun = false;
  bool wide = false;  // the view option
};

// The sketch every run draws, in form coordinates: a black line along
// y = 60 from x = 10 to 189, a red one along x = 100 from y = 40 to 109, the
// text "Testwerte" at (10, 80), a circle in (150, 70)-(170, 90).
inline void drawSketch(platform::Canvas& canvas) {
  canvas.clear();
  canvas.moveTo(10, 60);
  canvas.lineTo(190, 60);
  canvas.setPenColor(platform::kRed);
  canvas.moveTo(100, 40);
  canvas.lineTo(100, 110);
  canvas.setPenColor(platform::kBlack);
  canvas.textOut(10, 80, "Testwerte");
  canvas.ellipse(150, 70, 170, 90);
}

inline shell::ProgramDescription sketchProgram(Sketch& sketch) {
  return {
      .name = "skizze",
      .form =
          [&sketch] {
            shell::FormDescription form;
            form.caption = "Skizze";
            form.left = 40;
            form.top = 30;
            form.width = 200 + shell::kFrameWidth;
            form.height = 120 + shell::kFrameHeight;
            form.background = shell::ColourRole::light;
            form.controls = {
                {.kind = shell::ControlKind::label,
                 .name = "Label1",
                 .left = 70,
                 .top = 12,
                 .width = 40,
                 .height = 13,
                 .text = "Länge"},
                {.kind = shell::ControlKind::edit,
                 .name = "Edit1",
                 .left = 10,
                 .top = 10,
                 .width = 50,
                 .height = 21,
                 .text = "2",
                 .tabOrder = 1,
                 .remember = true,
                 .onChange = [&sketch](const std::string& text) { sketch.fieldText = text; }},
                {.kind = shell::ControlKind::button,
                 .name = "Button1",
                 .left = 140,
                 .top = 8,
                 .width = 50,
                 .height = 25,
                 .text = "Los",
                 .tabOrder = 0,
                 .onClick =
                     [&sketch](platform::Canvas& canvas, const platform::RunRequest& request) {
                       ++sketch.runs;
                       platform::RunObserver& observer = request.observerOrSilent();
                       observer.phase("Warten", 0);
                       while (sketch.longRun) platform::stopIfCancelled(observer);
                       drawSketch(canvas);
                     }},
            };
            return form;
          },
      .resultLine = [](const shell::RunOutcome& outcome) -> std::string {
        return outcome.ending == shell::RunOutcome::Ending::cancelled ? "Abgebrochen"
                                                                      : "Skizze gezeichnet";
      },
      .viewOptions = {{.name = "wide",
                       .text = "&Breit",
                       .checked = [&sketch] { return sketch.wide; },
                       .set = [&sketch](bool on) { sketch.wide = on; }}},
  };
}

}  // namespace desktop::testing
