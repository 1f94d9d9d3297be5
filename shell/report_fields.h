// Report fields both programs write the same way: where a data-file error
// lies, and the warnings beside a verdict.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/user_error.h"
#include "shell/json_writer.h"

namespace shell {

struct ReportWarning {
  const char* kind;  // "equalNeighbours", "tooFewValues", "testsLeftOfRedLine"
  long long count = 0;
  long long total = 0;
  std::string text;  // German, as the result line shows it
};

// "errorDetail": null, or {"line": 2, "token": "abc", "column": null or 2,
// "hint": null or what may help, as the command line says it}.
void writeErrorDetail(JsonWriter& json, const std::optional<platform::ErrorDetail>& detail);

// "warnings": [{"kind": ..., "count": ..., "total": ..., "text": ...}, ...].
void writeWarnings(JsonWriter& json, const std::vector<ReportWarning>& warnings);

}  // namespace shell
