#include "desktop/headless_runner.h"

#include <QGuiApplication>
#include <QPalette>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "desktop/decimal_separator.h"
#include "desktop/headless_interrupt.h"
#include "desktop/progress_bar.h"
#include "desktop/raster_canvas.h"
#include "platform/draw_log.h"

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
std::unique_ptr<QGuiApplication> offscreenApplication(ProgramKind kind) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(dropQtNotes);
  static int argc = 1;
  static char name[16];
  std::snprintf(name, sizeof name, "%s", programName(kind));
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

int cannotWrite(ProgramKind kind, const std::string& path) {
  std::cerr << programName(kind) << ": cannot write '" << path << "'\n";
  return 2;
}

}  // namespace

int runHeadless(ProgramKind kind, const FormDescription& form, const HeadlessOptions& options,
                const HeadlessProgram& program) {
  // Ctrl-C is watched from the start to the last output written, so that it
  // never ends the program half-way through writing a file.
  const InterruptWatch watch;

  // Open every output first, so that a path that cannot be written fails
  // before the work.
  std::ofstream drawLogFile;
  std::optional<platform::DrawLogCanvas> drawLog;
  if (options.drawLog) {
    drawLogFile.open(*options.drawLog, std::ios::binary | std::ios::trunc);
    if (!drawLogFile) return cannotWrite(kind, *options.drawLog);
    drawLog.emplace(drawLogFile);
  }
  std::ofstream reportFile;
  if (options.report) {
    reportFile.open(*options.report, std::ios::binary | std::ios::trunc);
    if (!reportFile) return cannotWrite(kind, *options.report);
  }
  if (options.png && !std::ofstream(*options.png, std::ios::binary | std::ios::app))
    return cannotWrite(kind, *options.png);

  std::unique_ptr<QGuiApplication> application;
  std::unique_ptr<RasterCanvas> raster;
  if (options.png) {
    application = offscreenApplication(kind);
    raster = std::make_unique<RasterCanvas>(form.clientSize(),
                                            QGuiApplication::palette().color(form.background),
                                            QString::fromStdString(form.fontFamily));
  }
  platform::FanOutCanvas canvas;
  if (drawLog) canvas.add(*drawLog);
  if (raster) canvas.add(*raster);

  std::optional<ProgressBar> bar;
  if (progressBarWanted(options.quiet)) bar.emplace(stderr);
  InterruptibleObserver observer(bar ? static_cast<platform::RunObserver&>(*bar)
                                     : platform::silentObserver());
  const PressContext context{headlessDecimalSeparator(), observer};

  RunOutcome outcome;
  double seconds = 0;
  int completedRuns = 0;
  for (int run = 0; run < options.runs; ++run) {
    if (InterruptWatch::interrupted()) {
      outcome = {RunOutcome::Ending::cancelled, {}};
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    outcome = guardRun([&] { program.press(run, canvas, context); });
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (bar) {
      if (outcome.ending == RunOutcome::Ending::cancelled)
        bar->erase();
      else
        bar->finish();
    }
    if (outcome.ending != RunOutcome::Ending::completed) break;
    ++completedRuns;
  }
  int status = 0;
  if (outcome.failed()) {
    if (drawLog) drawLog->message(outcome.message);
    std::cerr << outcome.message << '\n';
    status = 1;
  } else if (completedRuns < options.runs) {
    // Ctrl-C stopped a run or the runs still to come; a Ctrl-C after the
    // last run's work is done changes nothing.
    status = kInterruptedStatus;
  }

  if (drawLog) {
    drawLogFile.close();
    if (!drawLogFile) return cannotWrite(kind, *options.drawLog);
  }
  if (raster && !raster->savePng(QString::fromStdString(*options.png)))
    return cannotWrite(kind, *options.png);
  if (options.report) {
    JsonWriter json(reportFile);
    program.writeReport(json, outcome, seconds);
    reportFile.close();
    if (!reportFile) return cannotWrite(kind, *options.report);
  }
  return status;
}

}  // namespace desktop
