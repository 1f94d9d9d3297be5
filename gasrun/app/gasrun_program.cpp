/*
 * Ties the program's state to the shell through a set of callbacks. Start opens the interval file;
 * the options and the form fill the same state that a run reads, and the run's result stays in the
 * program object for the report, the result line and the CSV. The callbacks keep a reference to
 * that object, so it must outlive the description. A change of folder swaps the interval file and
 * the working directory together, or puts the old file back and throws.
 */
#include "gasrun/app/gasrun_program.h"

#include <filesystem>
#include <system_error>

#include "gasrun/app/gasrun_form.h"
#include "gasrun/app/gasrun_options.h"
#include "gasrun/app/gasrun_panel_csv.h"
#include "gasrun/app/gasrun_report.h"
#include "gasrun/app/gasrun_result_line.h"
#include "platform/user_error.h"

namespace gasrun::app {

namespace {

// '"out.txt" im Ordner "/home/anna/Dokumente/gasrun"': the file of a
// message with its folder.
std::string fileInFolder(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return "\"" + path + "\"";
  return "\"" + absolute.filename().string() + "\" im Ordner \"" + absolute.parent_path().string() +
         "\"";
}

}  // namespace

void openIntervalFile(GasrunProgram& program, const std::string& path) {
  try {
    program.intervalFile = std::make_unique<platform::IntervalFile>(path);
  } catch (const platform::IntervalFileRefused& e) {
    // Its message names the file and the reason; the folder joins the name.
    std::string message = e.what();
    // From changeFolder the path comes with its folder: "/tmp/a/out.txt" in the message becomes
    // "out.txt" im Ordner "/tmp/a". A message without the quoted path stays as it is.
    const std::string named = "\"" + path + "\"";
    if (const std::size_t at = message.find(named); at != std::string::npos)
      message.replace(at, named.size(), fileInFolder(path));
    throw platform::IntervalFileRefused(message);
  } catch (const platform::UserError& e) {
    throw platform::UserError("Die Datei " + fileInFolder(path) +
                              " kann nicht angelegt werden: " + e.what());
  }
}

std::string startNote(const GasrunProgram& program) {
  // There is no interval file until start has run, and no backup when no earlier contents were
  // kept.
  if (!program.intervalFile || !program.intervalFile->backup()) return {};
  const std::string backup =
      std::filesystem::path(*program.intervalFile->backup()).filename().string();
  return "Die Ergebnisse, die out.txt enthielt, sind als " + backup + " gesichert.";
}

void changeFolder(GasrunProgram& program, const std::string& folder) {
  std::error_code error;
  // Opening out.txt again in the same folder would set the current results aside as a backup.
  // equivalent() compares the folders themselves, so a link or "." counts as the same one; on an
  // error it gives false and the change is attempted.
  if (std::filesystem::equivalent(folder, std::filesystem::current_path(), error)) return;
  // The new file first: when it cannot be had, the program keeps its old
  // one and its folder.
  const std::string path = (std::filesystem::path(folder) / kIntervalFileName).string();
  // The old file is held here until both steps have succeeded, and is released on return.
  std::unique_ptr<platform::IntervalFile> old = std::move(program.intervalFile);
  try {
    openIntervalFile(program, path);
  } catch (...) {
    program.intervalFile = std::move(old);
    throw;
  }
  // The working directory changes last, since a relative folder has to be resolved against the
  // former one when the file is opened.
  std::filesystem::current_path(folder, error);
  if (error) {
    program.intervalFile = std::move(old);
    throw platform::UserError("In den Ordner \"" + folder +
                              "\" kann nicht gewechselt werden: " + error.message());
  }
}

shell::ProgramDescription gasrunProgram(GasrunProgram& program) {
  return {
      .name = "gasrun",
      .options =
          [&program](shell::HeadlessSettings& settings) {
            return gasrunOptions(program.state, settings, program.engine, program.permutations);
          },
      .form = [&program] { return gasrunForm(program); },
      .start = [&program] { openIntervalFile(program); },
      .dataFiles = [] { return std::vector<std::string>{kIntervalFileName}; },
      .writeReport =
          [&program](shell::JsonWriter& json, const shell::RunOutcome& outcome) {
            writeGasrunReport(json, program.result, outcome,
                              program.intervalFile ? program.intervalFile->backup() : std::nullopt);
          },
      .libraries = {"Boost.Math (Boost Software License 1.0)"},
      .resultLine =
          [&program](const shell::RunOutcome& outcome) {
            return gasrunResultLine(program.result, outcome);
          },
      .writeIndependenceTestsCsv =
          [&program](std::ostream& out) { writeGasrunPanelCsv(out, program.result); },
      .startNote = [&program] { return startNote(program); },
      .changeFolder = [&program](const std::string& folder) { changeFolder(program, folder); },
  };
}

}  // namespace gasrun::app
