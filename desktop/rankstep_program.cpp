/*
 * Connects the rankstep calculation to the window and to the headless runner. Both ways in work on
 * the caller's RankstepState and end in the same button1Click, which takes its decimal separator
 * and observer from the window or from the press context. The handlers hold the state by
 * reference, so it must outlive the form and the program description. Only the headless way
 * collects a RunResult, which the report is written from.
 */
#include "desktop/rankstep_program.h"

#include <memory>

#include "desktop/form_window.h"
#include "rankstep/calculation_run.h"

namespace desktop {

FormDescription rankstepForm(rankstep::RankstepState& state, std::string dataPath) {
  FormDescription form;
  form.caption = "Berechnung Permuationstests in 250er Schritten";
  form.left = 203;
  form.top = 217;
  form.width = 700;
  form.height = 389;
  form.background = QPalette::HighlightedText;  // clHighlightText
  form.controls = {
      {.kind = ControlKind::label,
       .name = "Label1",
       .left = 56,
       .top = 16,
       .width = 176,
       .height = 13,
       .text = "Eingabe der Teilvektorlänge t (max 8)"},
      {.kind = ControlKind::button,
       .name = "Button1",
       .left = 560,
       .top = 8,
       .width = 113,
       .height = 25,
       .text = "Berechnen",
       .tabOrder = 0,
       .onClick =
           [&state, dataPath](FormWindow& window) {
             // No result is passed here: the window's run shows itself on the canvas, and no
             // report follows it. The data path was copied into the handler, so it stays valid
             // after rankstepForm returns.
             rankstep::button1Click(state, window.canvas(),
                                    {.decimalSeparator = window.decimalSeparator(),
                                     .dataPath = dataPath,
                                     .observer = window.observer()});
           }},
      {.kind = ControlKind::edit,
       .name = "Edit1",
       .left = 24,
       .top = 8,
       .width = 25,
       .height = 21,
       .text = "2",
       .tabOrder = 1,
       .onChange = [&state](const std::string& text) { rankstep::edit1Change(state, text); }},
  };
  return form;
}

// Writes one JSON object from a finished or failed run. The keys are the same in both cases: t,
// valueCount and shareText may be null, and tests is an empty array when no test was recorded, so
// a reader can rely on each key being there.
void writeRankstepReport(JsonWriter& json, const rankstep::RunResult& result,
                         const RunOutcome& outcome, double seconds) {
  json.beginObject();
  json.key("program").string("rankstep");
  json.key("t").integerOrNull(result.t);
  json.key("valueCount").integerOrNull(result.valueCount);
  json.key("tests").beginArray();
  for (const rankstep::TestPoint& test : result.tests) {
    json.beginObject();
    json.key("n").integer(test.n);
    json.key("k").integer(test.k);
    json.key("statistic").extended(test.statistic);
    json.key("statisticText").string(test.statisticText);
    json.key("position").extended(test.position);
    json.key("y").integer(test.y);
    json.key("inside").boolean(test.inside);
    json.endObject();
  }
  json.endArray();
  json.key("testCount").integer(result.testCount);
  json.key("outsideCount").integer(result.outsideCount);
  json.key("shareText").stringOrNull(result.shareText);
  json.key("seconds").beginObject().key("total").real(seconds).endObject();
  // The key is written on both branches, so success shows as an explicit null and not as a missing
  // key.
  if (outcome.failed())
    json.key("error").string(outcome.message);
  else
    json.key("error").null();
  json.endObject();
}

// The form is built with the default data path, while the headless branch takes its path from the
// options and falls back to the same "in.txt".
DesktopProgram rankstepProgram(rankstep::RankstepState& state) {
  return {
      .kind = ProgramKind::rankstep,
      .form = [&state] { return rankstepForm(state); },
      .headless =
          [&state](const HeadlessOptions& options) {
            // The option passes through the edit field's change handler, so a t from the command
            // line is treated like typed text. Without the option the state keeps the t it has.
            if (options.t) rankstep::edit1Change(state, *options.t);
            // Shared by the two functions returned below: press fills the result and writeReport
            // reads it afterwards. Both hold a shared pointer because they outlive this call, and
            // each call makes a fresh result.
            auto result = std::make_shared<rankstep::RunResult>();
            const std::string dataPath = options.input.value_or("in.txt");
            return HeadlessProgram{
                .press =
                    [&state, result, dataPath](int, platform::Canvas& canvas,
                                               const PressContext& context) {
                      rankstep::button1Click(state, canvas,
                                             {.decimalSeparator = context.decimalSeparator,
                                              .dataPath = dataPath,
                                              .observer = context.observer},
                                             result.get());
                    },
                .writeReport =
                    [result](JsonWriter& json, const RunOutcome& outcome, double seconds) {
                      writeRankstepReport(json, *result, outcome, seconds);
                    },
            };
          },
  };
}

}  // namespace desktop
