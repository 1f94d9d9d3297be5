/*
 * Writes a run as one JSON object whose keys follow in a fixed order. The figures come from the
 * run's result; the ending, the message and the total time come from the shell's outcome. The
 * top-level keys set here do not depend on how the run ended: a value it did not reach appears as
 * null, so a reader finds the same fields after a failed or cancelled run.
 */
#include "gasrun/app/gasrun_report.h"

#include "shell/report_fields.h"

namespace gasrun::app {

void writeGasrunReport(shell::JsonWriter& json, const RunResult& result,
                       const shell::RunOutcome& outcome, const std::optional<std::string>& backup) {
  // Writes only the value, so its key must be written just before each call.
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
  for (const PanelTest& test : result.tests) {
    json.beginObject();
    json.key("t").integer(test.t);
    json.key("k").integer(test.k);
    json.key("statistic").extended(test.statistic);
    json.key("statisticText").string(test.statisticText);
    json.key("position").extended(test.position);
    json.key("inside").boolean(test.inside);
    json.key("p").number17(test.p);
    json.endObject();
  }
  json.endArray();
  json.key("verdict");
  // A summary can exist without a verdict, so both are checked before the verdict's fields are
  // read.
  if (result.summary && result.summary->verdict) {
    const PanelVerdict& verdict = *result.summary->verdict;
    json.beginObject();
    json.key("outside").beginArray();
    // With no test outside, the loop writes nothing and the list is [].
    for (const std::int32_t t : verdict.outside) json.integer(t);
    json.endArray();
    json.key("smallestP").number17(verdict.smallestP);
    json.endObject();
  } else {
    json.null();
  }
  json.key("equalNeighbours");
  if (result.summary) {
    json.integer(result.summary->equalNeighbours);
  } else {
    json.null();
  }
  std::vector<shell::ReportWarning> warnings;
  // Without a summary the list stays empty, but it is still handed to writeWarnings.
  if (result.summary)
    for (const patterntest::Warning& w : result.summary->warnings)
      warnings.push_back({patterntest::warningKindName(w.kind), w.count, w.total, w.text});
  shell::writeWarnings(json, warnings);
  json.key("seconds").beginObject();
  json.key("simulation").real(result.simulationSeconds);
  json.key("statistics").real(result.statisticsSeconds);
  // The total comes from the outcome, not from adding the two parts above, so it need not equal
  // their sum.
  json.key("total").real(outcome.seconds);
  json.endObject();
  if (outcome.failed()) {
    json.key("error").string(outcome.message);
  } else {
    json.key("error").null();
  }
  shell::writeErrorDetail(json, std::nullopt);
  json.key("cancelled").boolean(outcome.ending == shell::RunOutcome::Ending::cancelled);
  json.key("backup");
  if (backup) {
    json.string(*backup);
  } else {
    json.null();
  }
  json.endObject();
}

}  // namespace gasrun::app
