// What a program hands the shell: its name, its option table, its window,
// what it does at start, the files it reads or writes besides the outputs,
// its report, and what the window's menus offer besides the common
// commands. The desktop shell runs any program so described, in the window
// or headless, without knowing it by name.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/table_file.h"
#include "shell/command_line.h"
#include "shell/form_description.h"
#include "shell/headless_settings.h"
#include "shell/json_writer.h"
#include "shell/run_guard.h"

namespace shell {

// A choice of the window's "Ansicht" menu: a check mark bound to a setting
// of the program's state, read by its next run.
struct ViewOption {
  std::string name;  // the action's objectName ("fitChart")
  std::string text;  // the menu text (UTF-8)
  std::function<bool()> checked{};
  std::function<void(bool on)> set{};
};

struct ProgramDescription {
  // "gasrun": the usage, the messages of the shell, the application's name.
  std::string name;
  // The program's own options, bound to its state and to the shell's
  // settings; the shell adds outputOptions after them.
  std::function<OptionTable(HeadlessSettings& settings)> options{};
  // The main window's form, its handlers bound to the program's state. The
  // headless mode presses its button.
  std::function<FormDescription()> form{};
  // Called once before the window opens or the headless runs start, after
  // the command line was found usable; a platform::UserError it throws is
  // shown (message box, or standard error) and ends the program with
  // status 1.
  std::function<void()> start{};
  // The files the program reads or appends to ("out.txt", the data file):
  // no output may name one of them.
  std::function<std::vector<std::string>()> dataFiles{};
  // The report of the last press: what it reached, how it ended, how long
  // it took.
  std::function<void(JsonWriter& json, const RunOutcome& outcome)> writeReport{};

  // The libraries the program is built on besides Qt, one line each with
  // its licence, for "Über ...".
  std::vector<std::string> libraries{};
  // Programs that read a data file the user chooses: takes the new file's
  // path (from the command line, "Öffnen..." or a file dropped onto the
  // window). The window names the file in its title; dataFiles() must
  // return it first. Without it the window opens no file and the command
  // line takes none.
  std::function<void(const std::string& path)> openDataFile{};
  // The option that names the data file ("--input"): a positional FILE of
  // the headless command line stands for it.
  std::string fileOption{};
  // Programs that read a column of a table: how the data file opened last
  // is read, as the window's import dialog chose it (none: numbers one
  // after the other). The window shows the dialog when it opens a file
  // that looks like a table; openDataFile forgets the choice of the file
  // before.
  std::function<void(const std::optional<platform::TableOptions>& table)> readTable{};
  // After the command line's options were taken: what is wrong with them
  // together (exit status 2 with the usage), or nothing.
  std::function<std::optional<std::string>()> checkOptions{};
  // The window's result line after a press: what the last run found, or
  // how it ended (an error's line may add what the message box does not
  // say). German, like every text of the window.
  std::function<std::string(const RunOutcome& outcome)> resultLine{};
  // The independence tests of the last press as CSV, one row per test.
  std::function<void(std::ostream& out)> writeIndependenceTestsCsv{};
  // The choices of the "Ansicht" menu; none: no such menu.
  std::vector<ViewOption> viewOptions{};

  // What the start (or the last change of folder) did with the program's
  // files that the user must hear of (earlier results kept under another
  // name), or an empty text. The window shows it in its result line until
  // the next run; both modes write the start's to standard error.
  std::function<std::string()> startNote{};
  // Programs that write their files into the working folder: moves the
  // program's work to `folder` (absolute), its files there opened as at
  // start; throws platform::UserError when it cannot, and the program then
  // stays where it was. The window offers "Ordner wählen..."; started in the
  // home folder itself it works in a folder of the user's own
  // (desktop/work_folder.h). Without it the window keeps the folder it was
  // started in.
  std::function<void(const std::string& folder)> changeFolder{};
  // Draws the last run's results again, from what the run kept, after a
  // view option changed (in the window, on the GUI thread); false, drawing
  // nothing, when there is nothing to draw.
  std::function<bool(platform::Canvas& canvas, const platform::RunRequest& request)> redraw{};
};

// The whole option table of a program's command line: its own options, then
// the outputs' and --quiet.
inline OptionTable commandLineOptions(const ProgramDescription& program,
                                      HeadlessSettings& settings) {
  OptionTable table = program.options ? program.options(settings) : OptionTable{};
  for (Option& option : outputOptions(settings)) table.push_back(std::move(option));
  return table;
}

}  // namespace shell
