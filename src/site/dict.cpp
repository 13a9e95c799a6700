/*
 * Looks up members of saved JSON objects and turns stored points into lines and back. The lookups
 * go through member_or_null, which answers null rather than failing, and the required ones turn
 * that null or a wrong type into one std::invalid_argument worded by refuse.
 */
#include "site/dict.hpp"

#include <stdexcept>

#include <fmt/format.h>

#include "core/text.hpp"
#include "site/json_text.hpp"

namespace quembra::site {
namespace {

[[noreturn]] void refuse(std::string_view member, std::string_view record, std::string_view what) {
  throw std::invalid_argument(fmt::format("A saved {} needs {} {}; the file lacks it. Fetch the site again.", record,
                                          what, core::quoted(member)));
}

}  // namespace

const nlohmann::ordered_json& member_or_null(const nlohmann::ordered_json& object, std::string_view member) {
  // Static, so the reference returned for an absent member stays valid. Other references point
  // into the object and last only as long as it does.
  static const nlohmann::ordered_json none;
  if (!object.is_object()) return none;
  const auto it = object.find(member);
  return it == object.end() ? none : *it;
}

const nlohmann::ordered_json& required_member(const nlohmann::ordered_json& object, std::string_view member,
                                              std::string_view record) {
  const auto& value = member_or_null(object, member);
  if (value.is_null()) refuse(member, record, "the member");
  return value;
}

double required_number(const nlohmann::ordered_json& object, std::string_view member, std::string_view record) {
  const auto& value = member_or_null(object, member);
  // Null is not a number, so a missing member is refused here too.
  if (!value.is_number()) refuse(member, record, "the number");
  return value.get<double>();
}

std::string text_of(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  return json_text(value);
}

nlohmann::ordered_json line_json(const Line& line) {
  auto out = nlohmann::ordered_json::array();
  for (const Point2& p : line) out.push_back({p[0], p[1]});
  return out;
}

Line line_from_json(const nlohmann::ordered_json& value, std::string_view member, std::string_view record) {
  if (!value.is_array()) refuse(member, record, "the line");
  Line out;
  out.reserve(value.size());
  for (const auto& pair : value) {
    // Numbers after the second are ignored: [1, 2, 9] gives the point (1, 2). An empty array gives
    // an empty line.
    if (!pair.is_array() || pair.size() < 2 || !pair[0].is_number() || !pair[1].is_number()) {
      refuse(member, record, "two-number points in");
    }
    out.push_back({pair[0].get<double>(), pair[1].get<double>()});
  }
  return out;
}

}  // namespace quembra::site
