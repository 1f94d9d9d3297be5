#include "desktop/headless_runner.h"

#include <QGuiApplication>
#include <QPalette>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "desktop/decimal_separator.h"
#include "desktop/palette_role.h"
#include "desktop/raster_canvas.h"
#include "platform/draw_log.h"
#include "shell/headless_interrupt.h"
#include "shell/progress_bar.h"

namespace desktop {

namespace {

// Standard error belongs to the messages of the headless contract; Qt's
// notes about the off-screen platform (runtime directory, fonts) are noise
// there.
void dropQtNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// A QGuiApplication on the off-screen platform, for the fonts of the raster
// canvas; no display is needed.
std::unique_ptr<QGuiApplication> offscreenApplication(const std::string& program) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(dropQtNotes);
  static int argc = 1;
  static char name[16];
  std::snprintf(name, sizeof name, "%s", program.c_str());
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

int cannotWrite(const std::string& program, const std::string& path) {
  std::cerr << program << ": cannot write '" << path << "'\n";
  return 2;
}

}  // namespace

int runHeadless(const shell::ProgramDescription& program, const shell::HeadlessSettings& settings) {
  const std::string& name = program.name;
  const shell::FormDescription form = program.form();
  const shell::ControlDescription* button = form.button();
  // Ctrl-C is watched from the start to the last output written, so that it
  // never ends the program half-way through writing a file.
  const shell::InterruptWatch watch;

  // Open every output first, so that a path that cannot be written fails
  // before the work.
  std::ofstream drawLogFile;
  std::optional<platform::DrawLogCanvas> drawLog;
  if (settings.drawLog) {
    drawLogFile.open(*settings.drawLog, std::ios::binary | std::ios::trunc);
    if (!drawLogFile) return cannotWrite(name, *settings.drawLog);
    drawLog.emplace(drawLogFile);
  }
  std::ofstream reportFile;
  if (settings.report) {
    reportFile.open(*settings.report, std::ios::binary | std::ios::trunc);
    if (!reportFile) return cannotWrite(name, *settings.report);
  }
  if (settings.png && !std::ofstream(*settings.png, std::ios::binary | std::ios::app))
    return cannotWrite(name, *settings.png);

  std::unique_ptr<QGuiApplication> application;
  std::unique_ptr<RasterCanvas> raster;
  if (settings.png) {
    application = offscreenApplication(name);
    raster = std::make_unique<RasterCanvas>(
        clientSize(form), QGuiApplication::palette().color(paletteRole(form.background)),
        QString::fromStdString(form.fontFamily));
  }
  platform::FanOutCanvas canvas;
  if (drawLog) canvas.add(*drawLog);
  if (raster) canvas.add(*raster);

  std::optional<shell::ProgressBar> bar;
  if (shell::progressBarWanted(settings.quiet)) bar.emplace(stderr);
  shell::InterruptibleObserver observer(bar ? static_cast<platform::RunObserver&>(*bar)
                                            : platform::silentObserver());
  platform::RunRequest request{.decimalSeparator = headlessDecimalSeparator(),
                               .observer = &observer};

  shell::RunOutcome outcome;
  int completedRuns = 0;
  for (int run = 0; run < settings.runs; ++run) {
    if (shell::InterruptWatch::interrupted()) {
      // The report keeps the last press's time.
      outcome = {shell::RunOutcome::Ending::cancelled, {}, outcome.seconds};
      break;
    }
    if (settings.seed) request.seed = *settings.seed + static_cast<std::uint64_t>(run);
    outcome = shell::guardRun([&] {
      if (button != nullptr) button->onClick(canvas, request);
    });
    if (bar) {
      if (outcome.ending == shell::RunOutcome::Ending::cancelled)
        bar->erase();
      else
        bar->finish();
    }
    if (outcome.ending != shell::RunOutcome::Ending::completed) break;
    ++completedRuns;
  }
  int status = 0;
  if (outcome.failed()) {
    if (drawLog) drawLog->message(outcome.message);
    std::cerr << outcome.message << '\n';
    status = 1;
  } else if (completedRuns < settings.runs) {
    // Ctrl-C stopped a run or the runs still to come; a Ctrl-C after the
    // last run's work is done changes nothing.
    status = kInterruptedStatus;
  }

  if (drawLog) {
    drawLogFile.close();
    if (!drawLogFile) return cannotWrite(name, *settings.drawLog);
  }
  if (raster && !raster->savePng(QString::fromStdString(*settings.png)))
    return cannotWrite(name, *settings.png);
  if (settings.report) {
    shell::JsonWriter json(reportFile);
    if (program.writeReport) program.writeReport(json, outcome);
    reportFile.close();
    if (!reportFile) return cannotWrite(name, *settings.report);
  }
  return status;
}

}  // namespace desktop
