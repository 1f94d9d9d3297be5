/*
 * Connects the gasrun calculation to the window and the headless mode. Both work on one
 * GasrunProgramState, which the returned functions capture by reference, so it must outlive them.
 * The change handlers pass the field texts into program.state; a press hands that state, the
 * random generator and the interval file to gasrun::button1Click, and the report is then written
 * from program.result. The start function has to succeed before a press, because both press paths
 * dereference intervalFile, which is null until openIntervalFile has set it.
 */
#include "desktop/gasrun_program.h"

#include "desktop/form_window.h"
#include "platform/user_error.h"

namespace desktop {

void openIntervalFile(GasrunProgramState& program, const std::string& path) {
  try {
    // The new object is built before the old one is released, so a constructor that throws leaves
    // program.intervalFile as it was.
    program.intervalFile = std::make_unique<platform::IntervalFile>(path);
  } catch (const platform::UserError& e) {
    // Thrown again as a UserError with the path in front, so callers that catch that type still
    // do; exceptions of other types pass through unchanged.
    throw platform::UserError("Die Datei \"" + path + "\" kann nicht angelegt werden: " + e.what());
  }
}

FormDescription gasrunForm(GasrunProgramState& program) {
  FormDescription form;
  form.caption = "Überprüfung auf das Vorliegen unabhängiger identisch exponentialverteilter Daten";
  form.left = 141;
  form.top = 126;
  form.width = 775;
  form.height = 584;
  form.background = QPalette::Light;  // clBtnHighlight
  // Designated initialisers must follow the order of the struct's members. Describing the controls
  // runs no handler: the texts 300 and 1000 are what the fields show at first and do not change
  // program.state here.
  form.controls = {
      {.kind = ControlKind::label,
       .name = "Label2",
       .left = 24,
       .top = 24,
       .width = 126,
       .height = 24,
       .text = "Spezifikationen",
       .fontPixelHeight = 19},
      {.kind = ControlKind::label,
       .name = "Label1",
       .left = 24,
       .top = 64,
       .width = 54,
       .height = 13,
       .text = "Temperatur"},
      {.kind = ControlKind::edit,
       .name = "Edit1",
       .left = 24,
       .top = 80,
       .width = 121,
       .height = 21,
       .text = "300",
       .tabOrder = 1,
       .onChange =
           [&program](const std::string& text) { gasrun::edit1Change(program.state, text); }},
      {.kind = ControlKind::label,
       .name = "Label3",
       .left = 24,
       .top = 128,
       .width = 83,
       .height = 13,
       .text = "Anzahl Ereignisse"},
      {.kind = ControlKind::edit,
       .name = "Edit2",
       .left = 24,
       .top = 144,
       .width = 121,
       .height = 21,
       .text = "1000",
       .tabOrder = 2,
       .onChange =
           [&program](const std::string& text) { gasrun::edit2Change(program.state, text); }},
      {.kind = ControlKind::label,
       .name = "Label4",
       .left = 24,
       .top = 176,
       .width = 119,
       .height = 104,
       .text =
           "Für die Temperatur kann eine positive reelle Zahl gewählt werden. Für die Anzahl der "
           "Ereignisse eine natürliche Zahl. Ohne Spezifikation wird mit 300 und 1000 gerechnet.",
       .wordWrap = true},
      {.kind = ControlKind::button,
       .name = "Button1",
       .left = 632,
       .top = 8,
       .width = 121,
       .height = 33,
       .text = "Berechnen",
       .tabOrder = 0,
       .onClick =
           [&program](FormWindow& window) {
             gasrun::RunEnvironment environment;
             environment.separator = window.decimalSeparator();
             // Nothing counts this seed up, so while windowSeed is set, repeated presses get the
             // same seed, unlike the headless runs below.
             environment.seed = program.windowSeed;
             environment.observer = &window.observer();
             gasrun::button1Click(program.state, window.canvas(), *program.intervalFile,
                                  program.random, environment, program.result);
           }},
  };
  return form;
}

// The set and order of the keys do not depend on the result: a missing value is written as null
// and a run without tests gives an empty array, so a reader can look up a key without testing for
// it.
void writeGasrunReport(JsonWriter& json, const gasrun::RunResult& result,
                       const RunOutcome& outcome) {
  // Writes only the value, so a call has to follow directly on the key it belongs to.
  const auto extendedOrNull = [&json](const std::optional<long double>& v) {
    if (v) {
      json.extended(*v);
    } else {
      json.null();
    }
  };
  json.beginObject();
  json.key("program").string("gasrun");
  json.key("temperature");
  extendedOrNull(result.temperature);
  json.key("eventCount").integerOrNull(result.eventCount);
  json.key("seed");
  if (result.seed) {
    // Written as unsigned because a seed may be as large as 2^64-1, beyond the signed 64-bit
    // range.
    json.unsignedInteger(*result.seed);
  } else {
    json.null();
  }
  json.key("collisions").integerOrNull(result.collisions);
  json.key("reflections").integerOrNull(result.reflections);
  json.key("lambda");
  extendedOrNull(result.lambda);
  json.key("maxInterval");
  extendedOrNull(result.maxInterval);
  json.key("tests").beginArray();
  for (const gasrun::PanelTest& test : result.tests) {
    json.beginObject();
    json.key("t").integer(test.t);
    json.key("k").integer(test.k);
    json.key("statistic").extended(test.statistic);
    json.key("statisticText").string(test.statisticText);
    json.key("position").extended(test.position);
    json.key("inside").boolean(test.inside);
    json.endObject();
  }
  json.endArray();
  json.key("seconds").beginObject();
  json.key("simulation").real(result.simulationSeconds);
  json.key("statistics").real(result.statisticsSeconds);
  json.key("total").real(result.totalSeconds);
  json.endObject();
  if (outcome.failed()) {
    json.key("error").string(outcome.message);
  } else {
    json.key("error").null();
  }
  json.endObject();
}

DesktopProgram gasrunProgram(GasrunProgramState& program) {
  return {
      .kind = ProgramKind::gasrun,
      .start = [&program] { openIntervalFile(program); },
      .form = [&program] { return gasrunForm(program); },
      .headless =
          [&program](const HeadlessOptions& options) {
            // The test is for presence, not content: an empty text still reaches the change
            // handler as an emptied field, while an option not given leaves the state alone. Both
            // edits are made once here, before the presses, which then share the state.
            if (options.temperature) gasrun::edit1Change(program.state, *options.temperature);
            if (options.events) gasrun::edit2Change(program.state, *options.events);
            // Copied into the press function, since the reference to options may no longer be
            // valid when a press comes.
            const std::optional<std::uint64_t> seed = options.seed;
            return HeadlessProgram{
                .press =
                    [&program, seed](int run, platform::Canvas& canvas,
                                     const PressContext& context) {
                      gasrun::RunEnvironment environment;
                      environment.separator = context.decimalSeparator;
                      // With --seed 7 and runs counted from 0, the presses get 7, 8, 9. The
                      // unsigned sum wraps from 2^64-1 to 0. Without --seed the environment's seed
                      // keeps its default.
                      if (seed) environment.seed = *seed + static_cast<std::uint64_t>(run);
                      environment.observer = &context.observer;
                      gasrun::button1Click(program.state, canvas, *program.intervalFile,
                                           program.random, environment, program.result);
                    },
                .writeReport = [&program](
                                   JsonWriter& json, const RunOutcome& outcome,
                                   double) { writeGasrunReport(json, program.result, outcome); },
            };
          },
  };
}

}  // namespace desktop
