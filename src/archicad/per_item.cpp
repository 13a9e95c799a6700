/*
 * Turns per-item failures into an exception, so rows that come back to a caller carry no error.
 * Both checks test the answer's shape first, then pass the list to one shared scan that throws at
 * the first bad row.
 */
#include "archicad/per_item.hpp"

#include "archicad/answer_text.hpp"
#include "archicad/errors.hpp"

namespace quembra::archicad {

namespace {

// The presence of an `error` key marks a failure, even when its value is null; rows that are not
// objects pass the scan.
void throw_first_error(const Json& rows, const std::string& command) {
  for (const Json& row : rows) {
    if (!row.is_object() || !row.contains("error")) continue;
    const Json& error = row["error"];
    const std::string message = error.is_object() && error.contains("message") && error["message"].is_string()
                                    ? error["message"].get<std::string>()
                                    : "no message";
    const std::string code = error.is_object() && error.contains("code") ? answer_text(error["code"]) : "None";
    throw ArchicadError(command + " failed for one item: " + message + " (code " + code + ")");
  }
}

}  // namespace

Json check_each(const Json& answer, const std::string& key, const std::string& command) {
  if (!answer.is_object() || !answer.contains(key) || !answer[key].is_array()) {
    throw ArchicadError(command + " returned no " + key + ": " + answer_text(answer));
  }
  throw_first_error(answer[key], command);
  return answer[key];
}

Json check_results(const Json& answer, const std::string& command) {
  if (!answer.is_object()) throw ArchicadError(command + " returned " + answer_text(answer));
  // Key order decides: the first key holding a list is used, even an empty one, and later keys are
  // not looked at.
  for (const char* key : {"navigatorItems", "attributeIds", "executionResults"}) {
    if (!answer.contains(key) || !answer[key].is_array()) continue;
    throw_first_error(answer[key], command);
    Json rows = Json::array();
    // Dropping non-object rows can shorten the list, so positions need not match the request.
    for (const Json& row : answer[key])
      if (row.is_object()) rows.push_back(row);
    return rows;
  }
  return Json::array();
}

}  // namespace quembra::archicad
