/*
 * Writes two report fields as JSON, each with its key, so the caller must have an object open. The
 * keys appear even when there is nothing to tell, with null or an empty array as the value.
 */
#include "shell/report_fields.h"

namespace shell {

void writeErrorDetail(JsonWriter& json, const std::optional<platform::ErrorDetail>& detail) {
  json.key("errorDetail");
  if (!detail) {
    json.null();
    return;
  }
  json.beginObject();
  json.key("line").integer(detail->line);
  json.key("token").string(detail->token);
  json.key("column");
  // A column of 0 or less becomes null; the key stays.
  if (detail->column > 0)
    json.integer(detail->column);
  else
    json.null();
  json.key("hint");
  if (detail->hint != platform::InputHint::none)
    json.string(platform::hintText(detail->hint));
  else
    json.null();
  json.endObject();
}

void writeWarnings(JsonWriter& json, const std::vector<ReportWarning>& warnings) {
  json.key("warnings").beginArray();
  for (const ReportWarning& warning : warnings) {
    json.beginObject();
    json.key("kind").string(warning.kind);
    json.key("count").integer(warning.count);
    json.key("total").integer(warning.total);
    json.key("text").string(warning.text);
    json.endObject();
  }
  json.endArray();
}

}  // namespace shell
