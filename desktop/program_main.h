// The main function both programs share: without arguments the window,
// with --headless the headless runner, with --help the usage; any other
// command line prints the problem and the usage on standard error and ends
// with status 2.
//
// gasrun's main, like rankstep's (rankstep_main.cpp):
//   int main(int argc, char** argv) {
//     GasrunState state;                       // the program's module state
//     return desktop::desktopMain(argc, argv, {
//         .kind = desktop::ProgramKind::gasrun,
//         .form = [&] { return gasrunForm(state); },
//         .headless = [&](const desktop::HeadlessOptions& o) {
//           if (o.temperature) edit1Change(state, *o.temperature);
//           if (o.events) edit2Change(state, *o.events);
//           return desktop::HeadlessProgram{.press = ..., .writeReport = ...};
//         }});
//   }
#pragma once

#include <functional>

#include "desktop/form_description.h"
#include "desktop/headless_options.h"
#include "desktop/headless_runner.h"

namespace desktop {

struct DesktopProgram {
  ProgramKind kind = ProgramKind::rankstep;
  // Called once before the window opens or the headless runs start; a
  // platform::UserError it throws is shown (message box, or standard error)
  // and ends the program with status 1.
  std::function<void()> start{};
  // The main window's form, its handlers bound to the program's state.
  std::function<FormDescription()> form{};
  // Applies the field options to the program's state and returns its part
  // of the headless mode.
  std::function<HeadlessProgram(const HeadlessOptions& options)> headless{};
};

int desktopMain(int argc, char** argv, const DesktopProgram& program);

}  // namespace desktop
