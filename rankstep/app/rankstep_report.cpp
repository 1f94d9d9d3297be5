#include "rankstep/app/rankstep_report.h"

namespace rankstep::app {

void writeRankstepReport(shell::JsonWriter& json, const RunResult& result,
                         const shell::RunOutcome& outcome) {
  json.beginObject();
  json.key("program").string("rankstep");
  json.key("t").integerOrNull(result.t);
  json.key("valueCount").integerOrNull(result.valueCount);
  json.key("tests").beginArray();
  for (const TestPoint& test : result.tests) {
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
  json.key("seconds").beginObject().key("total").real(outcome.seconds).endObject();
  if (outcome.failed())
    json.key("error").string(outcome.message);
  else
    json.key("error").null();
  json.key("cancelled").boolean(outcome.ending == shell::RunOutcome::Ending::cancelled);
  json.endObject();
}

}  // namespace rankstep::app
