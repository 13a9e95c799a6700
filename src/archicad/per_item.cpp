#include "archicad/per_item.hpp"

#include "archicad/answer_text.hpp"
#include "archicad/errors.hpp"

namespace quembra::archicad {

Json check_each(const Json& answer, const std::string& key, const std::string& command) {
  if (!answer.is_object() || !answer.contains(key) || !answer[key].is_array()) {
    throw ArchicadError(command + " returned no " + key + ": " + answer_text(answer));
  }
  for (const Json& row : answer[key]) {
    if (!row.is_object() || !row.contains("error")) continue;
    const Json& error = row["error"];
    const std::string message = error.is_object() && error.contains("message") && error["message"].is_string()
                                    ? error["message"].get<std::string>()
                                    : "no message";
    const std::string code = error.is_object() && error.contains("code") ? answer_text(error["code"]) : "None";
    throw ArchicadError(command + " failed for one item: " + message + " (code " + code + ")");
  }
  return answer[key];
}

}  // namespace quembra::archicad
