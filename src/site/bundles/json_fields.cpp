/*
 * Moves values between saved JSON objects and C++ types, with a strict and a lenient way to read.
 * Both look a member up through member_or_null, which turns absence into null; the required_
 * functions and the line readers then throw through refuse, while the optional_ readers give an
 * empty optional. The writers mirror the readers, storing an empty optional as null.
 */
#include "site/bundles/json_fields.hpp"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "core/text.hpp"
#include "site/bundles/json_text.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

// Being noreturn, it lets callers go on to use the value straight after the check without a return
// of their own.
[[noreturn]] void refuse(std::string_view member, std::string_view record, std::string_view what) {
  throw std::invalid_argument(fmt::format("A saved {} needs {} {}; the file lacks it. Fetch the site again.", record,
                                          what, core::quoted(member)));
}

}  // namespace

// Lookups can be chained, since a null object gives null again. The reference points into the
// object or at the static null, so the object must outlive it.
const nlohmann::ordered_json& member_or_null(const nlohmann::ordered_json& object, std::string_view member) {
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
  // An absent member arrives as null, which is not a number, so this one test covers both cases.
  if (!value.is_number()) refuse(member, record, "the number");
  return value.get<double>();
}

std::string text_of(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Null comes out as the text "null"; callers that want nothing instead test for null first.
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
    // Stricter than line_from for server data: one bad point refuses the whole line instead of
    // being skipped.
    if (!pair.is_array() || pair.size() < 2 || !pair[0].is_number() || !pair[1].is_number()) {
      refuse(member, record, "two-number points in");
    }
    out.push_back({pair[0].get<double>(), pair[1].get<double>()});
  }
  return out;
}

ojson optional_json(const std::optional<std::string>& value) { return value ? ojson(*value) : ojson(nullptr); }
ojson optional_json(const std::optional<double>& value) { return value ? ojson(*value) : ojson(nullptr); }
ojson optional_json(const std::optional<int>& value) { return value ? ojson(*value) : ojson(nullptr); }

std::optional<std::string> optional_text(const ojson& value) {
  if (value.is_null()) return std::nullopt;
  return text_of(value);
}

std::optional<double> optional_number(const ojson& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

std::optional<int> optional_integer(const ojson& value) {
  if (value.is_number_integer()) return value.get<int>();
  // A number saved as 3.0 parses as a real and still counts as 3, while 3.5 gives nothing.
  if (value.is_number_float()) {
    const double v = value.get<double>();
    if (std::isfinite(v) && v == std::floor(v)) return static_cast<int>(v);
  }
  return std::nullopt;
}

ojson lines_json(const std::vector<Line>& lines) {
  auto out = ojson::array();
  for (const Line& line : lines) out.push_back(line_json(line));
  return out;
}

std::vector<Line> lines_from(const ojson& value, std::string_view member, std::string_view record) {
  std::vector<Line> out;
  if (value.is_null()) return out;
  // A value that is neither null nor an array goes to line_from_json to be refused there with the
  // same message.
  if (!value.is_array()) return {line_from_json(value, member, record)};
  for (const auto& line : value) out.push_back(line_from_json(line, member, record));
  return out;
}

}  // namespace quembra::site
