/*
 * Labels the fills of a study with Element IDs and gathers fills that share an ID into Archicad
 * groups. fill_id() builds the text, stamp_in_order() pairs texts with created elements by
 * position, and stamp_element_ids() looks up the property and writes in batches; combined() then
 * adds up several such passes. group_by_value() takes the same kind of assignments but does not
 * depend on the IDs having been written. An ArchicadError from these requests ends up as text in a
 * report, whose describe() words it for the user.
 */
#include "archicad/ids.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "archicad/answer_fields.hpp"
#include "cli/naming.hpp"
#include "archicad/properties.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

// toupper is undefined for a negative value, which a byte above 0x7F has where char is signed;
// hence the cast.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Distinct texts sorted, the first three joined by "; ".
std::string problem_text(const std::set<std::string>& problems) {
  // The set has already merged repeats, so hundreds of fills refused for one reason give a single
  // text.
  std::vector<std::string> first(problems.begin(), problems.end());
  if (first.size() > 3) first.resize(3);
  return core::join(first, "; ");
}

// Callers read an empty result as an element that cannot be addressed, and skip it.
std::string element_guid(const Json& element) { return guid_in(element, "elementId"); }

}  // namespace

// "SOLAR" with parts " South ", "" and "2 h" gives "SOLAR ANALYSIS / SOLAR / South / 2 h". Only
// the parts are trimmed or dropped; the study word goes in as given.
std::string fill_id(std::string_view study_word, std::span<const std::string> parts) {
  std::vector<std::string> out = {upper(cli::GROUP_WORD), std::string(study_word)};
  for (const auto& part : parts) {
    if (std::string t = core::trimmed(part); !t.empty()) out.push_back(std::move(t));
  }
  return core::join(out, " / ");
}

std::string fill_id(std::string_view study_word, std::initializer_list<std::string_view> parts) {
  // The other overload needs real strings, so the views are copied into a vector that outlives the
  // call.
  const std::vector<std::string> owned(parts.begin(), parts.end());
  return fill_id(study_word, std::span<const std::string>(owned));
}

std::string StampReport::describe() const {
  // Complete also requires an empty problem, so 500 of 500 with a problem text still prints the
  // warning.
  if (complete()) {
    return "  tagged " + std::to_string(written_) +
           " fills with an Element ID -- schedule them by filtering ID for 'SOLAR' or 'SHADOW' and summing Area";
  }
  return "  WARNING: " + std::to_string(written_) + " of " + std::to_string(attempted_) + " fills got an Element ID" +
         (problem_.empty() ? "" : " -- " + problem_) +
         ". The drawings are unaffected, but a Schedule filtered on the ID will not total the whole study.";
}

std::string GroupReport::describe() const {
  if (elements_ == 0) return "";
  if (complete() && singles_.empty()) {
    return "  grouped them into " + std::to_string(groups_) +
           " groups, one per category -- clicking any fill selects the whole band";
  }
  if (complete()) {
    // Five single categories print three quoted names and "and 2 more".
    const std::size_t named = std::min<std::size_t>(singles_.size(), 3);
    std::vector<std::string> quoted;
    for (std::size_t i = 0; i < named; ++i) quoted.push_back(core::quoted(singles_[i]));
    std::string which = core::join(quoted, ", ");
    if (singles_.size() > named) which += " and " + std::to_string(singles_.size() - named) + " more";
    const bool one = singles_.size() == 1;
    const std::string alone = std::to_string(singles_.size()) +
                              (one ? " category has a single fill and is"
                                   : " categories have a single fill each and are") +
                              " left ungrouped, since Archicad groups two or more: " + which;
    // When every ID is worn by one fill, group_by_value() reports 0 groups and no problem, so this
    // is a plain statement and not a failure.
    if (groups_ == 0) return "  no fills were grouped: " + alone;
    return "  grouped them into " + std::to_string(groups_) +
           " groups, one per category of two or more fills -- clicking any of those fills selects the whole band; " +
           alone;
  }
  return "  fills were drawn but not grouped: " + problem_ +
         ". Nothing is missing from the drawing; selecting one fill selects one fill.";
}

// The first property with the right name that can also be edited wins. A failed read is swallowed,
// so the caller sees the same "none" as for a project without such a property.
std::optional<std::string> element_id_property(ArchicadConnection& connection) {
  try {
    for (const auto& p : all_properties(connection)) {
      if (p.name() == ELEMENT_ID && p.editable()) return p.identifier();
    }
  } catch (const ArchicadError&) {
  }
  return std::nullopt;
}

StampReport stamp_element_ids(ArchicadConnection& connection, std::span<const IdAssignment> assignments) {
  if (assignments.empty()) return StampReport(0, 0);
  const auto total = static_cast<long long>(assignments.size());
  const auto property = element_id_property(connection);
  if (!property) return StampReport(0, total, "the project has no writable 'Element ID' property to write to");
  Json values = Json::array();
  for (const auto& a : assignments) {
    // Skipped assignments are not part of the attempted count in the final report: a fill meant to
    // carry no ID must not make the pass look incomplete.
    if (!a.id() || element_guid(a.element()).empty()) continue;
    values.push_back({{"elementId", a.element()["elementId"]},
                      {"propertyId", guid_ref(*property)},
                      {"propertyValue", {{"value", *a.id()}}}});
  }
  if (values.empty()) return StampReport(0, total, "none of the created fills reported an id");

  long long written = 0;
  std::set<std::string> problems;
  // 1200 values go out as 500, 500 and 200.
  for (std::size_t start = 0; start < values.size(); start += ID_BATCH_SIZE) {
    const std::size_t stop = std::min(values.size(), start + ID_BATCH_SIZE);
    Json batch = Json::array();
    for (std::size_t i = start; i < stop; ++i) batch.push_back(values[i]);
    Json answer;
    try {
      answer = connection.run_tapir("SetPropertyValuesOfElements", {{"elementPropertyValues", batch}});
    } catch (const ArchicadError& e) {
      // The written count stays as it was, so the refused fills show as the gap between written
      // and attempted.
      problems.insert(e.what());
      continue;
    }
    const Json* results = list_in(answer, "executionResults");
    // Results carry no check beyond their number. With a different length none of the batch is
    // counted as written, although some IDs may have landed.
    if (!results || results->size() != batch.size()) {
      problems.insert(
          "SetPropertyValuesOfElements answered with a list of a different length, so it cannot be said "
          "which IDs landed");
      continue;
    }
    for (const Json& r : *results) {
      // An entry with neither success nor an error adds no text, but it still leaves written short
      // of attempted.
      if (flag_in(r, "success")) ++written;
      else if (holds_error(r)) problems.insert(error_message(r, "unknown error"));
    }
  }
  return StampReport(written, static_cast<long long>(values.size()), problem_text(problems));
}

StampReport stamp_in_order(ArchicadConnection& connection, const Json& made,
                           std::span<const std::optional<std::string>> values) {
  // An answer that is not an array counts as zero elements and so fails the length check below,
  // unless no values were given either.
  const std::size_t elements = made.is_array() ? made.size() : 0;
  // Only fills meant to wear an ID count as attempted: ten values with two empty give 8.
  const auto present = std::count_if(values.begin(), values.end(), [](const auto& v) { return v.has_value(); });
  if (elements != values.size()) {
    return StampReport(0, present,
                       "Archicad returned " + std::to_string(elements) + " elements for " +
                           std::to_string(values.size()) +
                           " fills, so no fill can be matched to what it was drawn for");
  }
  std::vector<IdAssignment> pairs;
  for (std::size_t i = 0; i < elements; ++i) {
    // Empty values are left out only here, after the lengths agreed and by index, so dropping one
    // does not shift the pairs that follow.
    if (values[i]) pairs.emplace_back(made[i], values[i]);
  }
  return stamp_element_ids(connection, pairs);
}

StampReport combined(std::span<const StampReport> reports) {
  if (reports.empty()) return NOT_STAMPED;
  long long written = 0, attempted = 0;
  // Each report's problem is already a joined text and is compared whole; two passes that failed
  // alike give it once.
  std::set<std::string> problems;
  for (const auto& r : reports) {
    written += r.written();
    attempted += r.attempted();
    if (!r.problem().empty()) problems.insert(r.problem());
  }
  return StampReport(written, attempted, problem_text(problems));
}

GroupReport group_by_value(ArchicadConnection& connection, std::span<const IdAssignment> assignments) {
  // The map sorts by ID, so the order of first appearance needs its own list. IDs B, A, B give one
  // group for B with two fills, and A as a single.
  std::vector<std::string> order;
  std::map<std::string, Json> members;
  long long gathered = 0;
  for (const auto& a : assignments) {
    if (!a.id() || element_guid(a.element()).empty()) continue;
    auto [it, fresh] = members.try_emplace(*a.id(), Json::array());
    if (fresh) order.push_back(*a.id());
    it->second.push_back({{"elementId", a.element()["elementId"]}});
  }
  // Every gathered element counts; Tapir's schema takes a group of two or more and
  // refuses the whole request for one of one, so a lone fill stays its own selection.
  Json groups = Json::array();
  std::vector<std::string> singles;
  for (const auto& id : order) {
    // Singles are counted too, so a study with nothing but lone fills still has elements and gets
    // a line from describe().
    gathered += static_cast<long long>(members[id].size());
    if (members[id].size() > 1) groups.push_back({{"elements", members[id]}});
    else singles.push_back(id);
  }
  if (gathered == 0) return NOT_GROUPED;
  // With only singles there is nothing to send, so the Tapir version is not checked either.
  if (groups.empty()) return GroupReport(0, gathered, {}, singles);
  Json answer;
  try {
    // Inside the try, so that a Tapir that is too old becomes the report's problem and the drawing
    // run goes on.
    connection.require_tapir_at_least(GROUPING_MINIMUM_TAPIR_VERSION, "CreateGroups, which groups the fills,");
    answer = connection.run_tapir("CreateGroups", {{"elementGroups", groups}});
  } catch (const ArchicadError& e) {
    return GroupReport(0, gathered, e.what(), singles);
  }
  const Json* made = list_in(answer, "groupGuids");
  if (!made) return GroupReport(0, gathered, "CreateGroups returned no group list");
  long long count = 0;
  std::set<std::string> problems;
  for (const Json& entry : *made) {
    // Groups are counted from the answer, not from the request. One refused entry is enough to
    // make the report incomplete, even if others were made.
    if (entry.is_object() && entry.contains("groupId")) ++count;
    else if (holds_error(entry)) problems.insert(error_message(entry, "unknown error"));
  }
  return GroupReport(count, gathered, problem_text(problems), singles);
}

}  // namespace quembra::archicad
