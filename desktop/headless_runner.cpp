#include "desktop/headless_runner.h"

#include <QGuiApplication>
#include <QString>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "desktop/canvas_painting.h"
#include "desktop/decimal_separator.h"
#include "desktop/form_colours.h"
#include "desktop/picture_canvas.h"
#include "platform/draw_log.h"
#include "shell/headless_interrupt.h"
#include "shell/progress_bar.h"
#include "shell/whole_file.h"

namespace desktop {

namespace {

// Standard error belongs to the messages of the headless contract; Qt's
// notes about the off-screen platform (runtime directory, fonts) are noise
// there.
void dropQtNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// A QGuiApplication on the off-screen platform, for the fonts of the
// picture canvases; no display is needed.
std::unique_ptr<QGuiApplication> offscreenApplication(const std::string& program) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(dropQtNotes);
  static int argc = 1;
  static char name[16];
  std::snprintf(name, sizeof name, "%s", program.c_str());
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

// An output file on its way: where it goes, and its bytes once the runs
// are over.
struct Output {
  shell::OutputFile file;
  std::unique_ptr<shell::WholeFile> writer;
  std::unique_ptr<PictureCanvas> picture;  // for a picture output
};

// The format of a picture output; none for an output that is no picture.
std::optional<PictureFormat> pictureFormatOf(shell::OutputKind kind) {
  switch (kind) {
    case shell::OutputKind::png:
      return PictureFormat::png;
    case shell::OutputKind::svg:
      return PictureFormat::svg;
    case shell::OutputKind::pdf:
      return PictureFormat::pdf;
    case shell::OutputKind::drawLog:
    case shell::OutputKind::report:
      return std::nullopt;
  }
  return std::nullopt;
}

// The presses of the button, until the first that does not complete. Unless
// quiet, each press ends with its result line on standard output.
shell::RunOutcome press(const shell::ProgramDescription& program,
                        const shell::ControlDescription* button, platform::Canvas& canvas,
                        const shell::HeadlessSettings& settings, platform::RunRequest request,
                        std::optional<shell::ProgressBar>& bar) {
  shell::RunOutcome outcome;
  for (int run = 0; run < settings.runs; ++run) {
    if (shell::InterruptWatch::interrupted()) {
      // The report keeps the last press's time.
      return {.ending = shell::RunOutcome::Ending::cancelled,
              .message = {},
              .detail = {},
              .seconds = outcome.seconds};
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
    if (!settings.quiet && program.resultLine)
      std::cout << program.resultLine(outcome) << std::endl;
    if (outcome.ending != shell::RunOutcome::Ending::completed) break;
  }
  return outcome;
}

}  // namespace

int runHeadless(const shell::ProgramDescription& program, const shell::HeadlessSettings& settings) {
  const std::string& name = program.name;
  const shell::FormDescription form = program.form();
  // Ctrl-C is watched from the start to the last output written, so that it
  // never ends the program half-way through writing a file.
  const shell::InterruptWatch watch;

  // Every output is checked first, so that a path that cannot be written
  // fails before anything else happens (before "out.txt" is emptied, before
  // the data file is read); its temporary file is made only when it is
  // written, at the end.
  std::vector<Output> outputs;
  for (const shell::OutputFile& file : shell::outputFiles(settings)) {
    auto writer = std::make_unique<shell::WholeFile>(file.path);
    if (!writer->ok()) {
      std::cerr << name << ": " << writer->problem() << '\n';
      return 2;
    }
    outputs.push_back({file, std::move(writer), nullptr});
  }

  // The canvases: the draw log, and each picture output.
  std::ostringstream drawLogText;
  std::optional<platform::DrawLogCanvas> drawLog;
  if (settings.output(shell::OutputKind::drawLog)) drawLog.emplace(drawLogText);
  platform::FanOutCanvas canvas;
  if (drawLog) canvas.add(*drawLog);
  // The off-screen application gives the fonts: the pictures' and the text
  // sizes a drawing may place its texts by, the same with or without a
  // picture output, so that the draw log does not depend on the outputs.
  const std::unique_ptr<QGuiApplication> application = offscreenApplication(name);
  const platform::TextMetrics textMetrics =
      canvasTextMetrics(QString::fromStdString(form.fontFamily));
  for (Output& output : outputs) {
    if (const std::optional<PictureFormat> format = pictureFormatOf(output.file.kind)) {
      output.picture = makePictureCanvas(*format, clientSize(form), formColour(form.background),
                                         QString::fromStdString(form.fontFamily));
      canvas.add(*output.picture);
    }
  }

  std::optional<shell::ProgressBar> bar;
  if (shell::progressBarWanted(settings.quiet)) bar.emplace(stderr);
  shell::InterruptibleObserver observer(
      bar ? static_cast<platform::RunObserver&>(*bar) : platform::silentObserver(),
      bar.has_value());
  const platform::RunRequest request{.decimalSeparator = headlessDecimalSeparator(),
                                     .observer = &observer,
                                     .textMetrics = &textMetrics};

  // A start that fails (out.txt cannot be created) ends the program like a
  // failed run: no press, and the outputs say why.
  shell::RunOutcome outcome;
  if (program.start) outcome = shell::guardRun(program.start);
  if (!outcome.failed() && program.startNote) {
    // Said even with --quiet: it concerns the user's files.
    const std::string note = program.startNote();
    if (!note.empty()) std::cerr << name << ": " << note << '\n';
  }
  if (!outcome.failed()) outcome = press(program, form.button(), canvas, settings, request, bar);

  int status = 0;
  if (outcome.failed()) {
    if (drawLog) drawLog->message(outcome.message);
    std::cerr << outcome.message << '\n';
    if (outcome.detail) {
      std::cerr << platform::errorDetailText(*outcome.detail) << '\n';
      if (outcome.detail->hint != platform::InputHint::none)
        std::cerr << platform::hintText(outcome.detail->hint) << '\n';
    }
    status = 1;
  } else if (outcome.ending == shell::RunOutcome::Ending::cancelled) {
    // A signal stopped a run or the runs still to come; one after the
    // last run's work is done changes nothing.
    const int signal = shell::InterruptWatch::signalNumber();
    status = interruptedStatus(signal != 0 ? signal : SIGINT);
  }

  // Every picture carries the last run's result line beneath the drawing,
  // as the window's pictures do.
  const QString resultLine =
      program.resultLine ? QString::fromStdString(program.resultLine(outcome)) : QString();

  // The summary lines come before any output written to standard output.
  std::cout.flush();

  // Each output is written whole or not at all; one that fails does not
  // keep the others from being written.
  for (Output& output : outputs) {
    std::string bytes;
    bool encoded = true;
    switch (output.file.kind) {
      case shell::OutputKind::png:
      case shell::OutputKind::svg:
      case shell::OutputKind::pdf:
        encoded = output.picture->encode(bytes, resultLine);
        break;
      case shell::OutputKind::drawLog:
        bytes = drawLogText.str();
        break;
      case shell::OutputKind::report: {
        std::ostringstream report;
        shell::JsonWriter json(report);
        if (program.writeReport) program.writeReport(json, outcome);
        bytes = report.str();
        break;
      }
    }
    if (!encoded) {
      std::cerr << name << ": cannot write '" << output.file.path
                << "': the picture cannot be encoded\n";
      status = 2;
    } else if (!output.writer->commit(bytes)) {
      std::cerr << name << ": " << output.writer->problem() << '\n';
      status = 2;
    }
  }
  return status;
}

}  // namespace desktop
