/*
 * Writes the last run as one JSON object. Figures come from RunResult, while duration, error
 * message and cancellation come from RunOutcome. The helpers for input, tests and verdict write
 * only a value, so the caller must write the key first. Facts the run did not reach appear as null
 * under their usual key, which keeps the shape of the report the same for failed runs.
 */
#include "rankstep/app/rankstep_report.h"

#include "shell/report_fields.h"

namespace rankstep::app {

namespace {

// Translates the calculation's warnings into the shell's own type, in the same order, with the
// kind turned into its name.
std::vector<shell::ReportWarning> reportWarnings(
    const std::vector<patterntest::Warning>& warnings) {
  std::vector<shell::ReportWarning> fields;
  fields.reserve(warnings.size());
  for (const patterntest::Warning& w : warnings)
    fields.push_back({patterntest::warningKindName(w.kind), w.count, w.total, w.text});
  return fields;
}

// "input": where the series came from and how it was read; null before
// the run knew.
void writeInput(shell::JsonWriter& json, const std::optional<InputFacts>& facts) {
  if (!facts) {
    json.null();
    return;
  }
  const InputFacts& input = *facts;
  json.beginObject();
  json.key("path").string(input.path);
  json.key("column");
  // Either fact is enough for an object, in which the other may be null; with neither, the whole
  // column is null.
  if (input.columnNumber || input.columnName) {
    json.beginObject();
    json.key("number").integerOrNull(input.columnNumber);
    json.key("name").stringOrNull(input.columnName);
    json.endObject();
  } else {
    json.null();
  }
  json.key("delimiter").stringOrNull(input.delimiter);
  json.key("decimalComma").boolean(input.decimalComma);
  json.key("header").boolean(input.header);
  json.key("skippedMissing").integer(input.skippedMissing);
  json.endObject();
}

// "tests": one object per independence test of a prefix.
void writeTests(shell::JsonWriter& json, const std::vector<TestPoint>& tests) {
  // Without tests this gives an empty array, not null, so a reader can loop over it
  // unconditionally.
  json.beginArray();
  for (const TestPoint& test : tests) {
    json.beginObject();
    json.key("n").integer(test.n);
    json.key("k").integer(test.k);
    json.key("statistic").extended(test.statistic);
    json.key("statisticText").string(test.statisticText);
    json.key("position").extended(test.position);
    json.key("y").integer(test.y);
    json.key("inside").boolean(test.inside);
    json.key("p").number17(test.p);
    json.key("pTwoSided").number17(test.pTwoSided);
    json.endObject();
  }
  json.endArray();
}

// "verdict": the last test's, with its reference; null without a test.
void writeVerdict(shell::JsonWriter& json, const std::optional<Verdict>& judged) {
  if (!judged) {
    json.null();
    return;
  }
  const Verdict& verdict = *judged;
  json.beginObject();
  json.key("n").integer(verdict.n);
  json.key("t").integer(verdict.t);
  json.key("statistic").extended(verdict.statistic);
  json.key("p").number17(verdict.p);
  // Derived from the presence of a permutation p, so it agrees with pPermutation below:
  // "permutation" goes with a number there, "chi-square" with null.
  json.key("method").string(verdict.pPermutation ? "permutation" : "chi-square");
  json.key("pChiSquare").number17(verdict.pChiSquare);
  json.key("pPermutation");
  if (verdict.pPermutation) {
    json.number17(*verdict.pPermutation);
  } else {
    json.null();
  }
  json.key("permutations").integer(verdict.permutations);
  json.key("permutationsDrawn").integer(verdict.permutationsDrawn);
  json.key("seed");
  if (verdict.seed) {
    json.unsignedInteger(*verdict.seed);
  } else {
    json.null();
  }
  json.key("inside").boolean(verdict.inside);
  // A side exists only for a statistic outside; while it is inside, the below flag is not
  // consulted.
  json.key("side");
  if (verdict.inside) {
    json.null();
  } else {
    json.string(verdict.below ? "below" : "above");
  }
  // Taken from bandPlace, separately from "inside" above, so the two can differ; every place other
  // than inside gives false.
  json.key("insideBand").boolean(verdict.bandPlace == patterntest::BandPlace::inside);
  json.endObject();
}

}  // namespace

void writeRankstepReport(shell::JsonWriter& json, const RunResult& result,
                         const shell::RunOutcome& outcome) {
  json.beginObject();
  json.key("program").string("rankstep");
  json.key("t").integerOrNull(result.t);
  json.key("input");
  writeInput(json, result.input);
  json.key("valueCount").integerOrNull(result.valueCount);
  json.key("tests");
  writeTests(json, result.tests);
  // Both counts are written as the run kept them, not recounted from the array above.
  json.key("testCount").integer(result.testCount);
  json.key("outsideCount").integer(result.outsideCount);
  json.key("shareText").stringOrNull(result.shareText);
  json.key("share");
  if (result.share) {
    json.number17(static_cast<double>(*result.share));
  } else {
    json.null();
  }
  json.key("equalNeighbours");
  if (result.equalNeighbours) {
    json.integer(*result.equalNeighbours);
  } else {
    json.null();
  }
  json.key("verdict");
  writeVerdict(json, result.verdict);
  shell::writeWarnings(json, reportWarnings(result.warnings));
  json.key("seconds").beginObject().key("total").real(outcome.seconds).endObject();
  // The key is present either way: the outcome's message is used only for a failed run, and null
  // stands for success.
  if (outcome.failed())
    json.key("error").string(outcome.message);
  else
    json.key("error").null();
  // The position comes from the result, whereas the message above comes from the outcome.
  shell::writeErrorDetail(json, result.errorDetail);
  // True for the cancelled ending alone, which lets a reader tell a stopped run from other
  // endings.
  json.key("cancelled").boolean(outcome.ending == shell::RunOutcome::Ending::cancelled);
  json.endObject();
}

}  // namespace rankstep::app
