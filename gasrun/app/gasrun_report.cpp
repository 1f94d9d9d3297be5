#include "gasrun/app/gasrun_report.h"

namespace gasrun::app {

void writeGasrunReport(shell::JsonWriter& json, const RunResult& result,
                       const shell::RunOutcome& outcome) {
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
    json.endObject();
  }
  json.endArray();
  json.key("seconds").beginObject();
  json.key("simulation").real(result.simulationSeconds);
  json.key("statistics").real(result.statisticsSeconds);
  json.key("total").real(outcome.seconds);
  json.endObject();
  if (outcome.failed()) {
    json.key("error").string(outcome.message);
  } else {
    json.key("error").null();
  }
  json.key("cancelled").boolean(outcome.ending == shell::RunOutcome::Ending::cancelled);
  json.endObject();
}

}  // namespace gasrun::app
