/*
 * Writes an assessment's per-apartment results into the properties of the Zones that stand for the
 * apartments, and reports what landed. Control runs through write_assessment: the properties must
 * exist, each apartment is tied to one element by its IFC id, all values go out in a single
 * request, and the results are tallied per Zone. The link between request and answer is position:
 * result i belongs to value i and entry i, so these lists must stay in step from building to
 * tallying. A refused value does not throw; it ends up in the WriteReport, whose describe turns
 * the tally into text. Exceptions raised here mean missing properties or a result list that cannot
 * be matched to the values.
 */
#include "archicad/write.hpp"

#include <chrono>
#include <set>

#include <date/date.h>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/ifc_ids.hpp"
#include "cli/naming.hpp"
#include "archicad/properties.hpp"
#include "archicad/zones.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

// Looked up by explain_code, which puts the number in front of the text; a code without an entry
// is still printed, just without a note. The notes reach the user through the FAILED lines, so
// they name likely causes and not only the symbol.
const std::map<long long, const char*> ERROR_CODE_NOTES = {
    {-2130312909,
     "APIERR_NOACCESSRIGHT -- Archicad refused write access to the element. On a solo file that is not about "
     "Teamwork: the usual causes are a locked element, a locked layer, or an element belonging to a hotlinked module, "
     "which is read-only in the host file and can only be changed in the module's own source"},
    {-2130312910, "APIERR_NOTMINE -- the element is reserved by another Teamwork user"},
    {-2130313104,
     "APIERR_BADVALUE -- a value in the request was rejected; a property definition with no defaultValue fails this "
     "way"},
    {-2130312908, "APIERR_BADPROPERTY -- the property is not valid for this element"},
    {-2130312907,
     "APIERR_BADCLASSIFICATION -- Archicad will not classify this element; a Hatch cannot be classified, and so "
     "cannot carry a custom property"},
    {-2130312912,
     "APIERR_HIDDENLAY -- the layer being drawn on is hidden, and Archicad creates nothing on a hidden layer. Show it, "
     "create, then hide it again"},
    {-2130312913,
     "APIERR_LOCKEDLAY -- the layer being drawn on is locked, and Archicad creates nothing on a locked layer"},
    {-2130313110,
     "APIERR_BADDATABASE -- the command cannot run on the current database. A worksheet created in this session "
     "cannot be activated in it"},
    {-2130312308,
     "APIERR_COMMANDFAILED -- the undoable command threw an exception inside Archicad. It names no cause; a dialog "
     "waiting to be clicked, or a file Archicad cannot write, are the usual ones"},
    {-2130313112, "APIERR_BADPARS -- the parameters in the request are inconsistent"},
};

// Used for the unmatched and ambiguous lists, where there may be no Zone to name; an apartment
// without a name is listed by its id.
std::string label_of(const rules::ApartmentResult& a) {
  return a.apartment_name().empty() ? a.apartment_id() : a.apartment_name();
}

// Minutes as hours with exactly two decimals and a "." whatever the locale.
std::string hours(double minutes) { return core::fixed(minutes / 60.0, 2); }

std::string yes_no(bool value) { return value ? "Yes" : "No"; }

// One text for the whole run, so every Zone carries the same rule and area. The minimum is
// converted to hours first: 90 minutes are formatted from 1.5.
std::string ruleset_value(const rules::BuildingAssessment& assessment) {
  return assessment.ruleset_identifier() + " / " + assessment.area_key() + " (" +
         core::general(assessment.minimum_minutes() / 60.0) + "h " + std::string(rules::word(assessment.continuity())) +
         ")";
}

// The nine values in table order; none: left undefined.
std::vector<std::optional<std::string>> values_of(const rules::ApartmentResult& a, const std::string& ruleset,
                                                  const std::string& stamp) {
  // Stays empty when the apartment has no open space figure, which payload_of then counts as
  // skipped. A figure of zero is different: it is written as 0.00.
  std::optional<std::string> open_space;
  if (a.open_space_minutes()) open_space = hours(*a.open_space_minutes());
  // payload_of pairs these with APARTMENT_PROPERTIES by index alone. A property added, removed or
  // moved there needs the same change here, or values land under the wrong name.
  return {hours(a.living_room_minutes()),
          open_space,
          hours(a.governing_minutes()),
          yes_no(a.meets_minimum()),
          yes_no(a.receives_no_sunlight()),
          yes_no(a.counted()),
          a.note(),
          ruleset,
          stamp};
}

// The length is clamped, so a list of 3 asked for 5 gives all 3 and an empty list gives an empty
// one.
std::vector<std::string> first(const std::vector<std::string>& items, std::size_t n) {
  return {items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(n, items.size()))};
}

// Every apartment property the write needs, else an ArchicadError naming the
// missing ones and how to make them.
void require_properties(const std::map<std::string, std::string>& properties) {
  // All missing names are gathered before throwing, so one run shows the full list. Passing this
  // check is also what lets payload_of call properties.at without finding a key absent.
  std::vector<std::string> missing;
  for (const auto& spec : APARTMENT_PROPERTIES) {
    if (!properties.count(spec.name())) missing.push_back(spec.name());
  }
  if (missing.empty()) return;
  // Off the ruleset's day the group carries the day tag, which only init-properties with the same day makes.
  const std::string how = cli::day().empty()
                              ? "Run 'orvant init-properties' first."
                              : "Run 'orvant init-properties' with this run's --ruleset and --date first.";
  throw ArchicadError("These properties do not exist in the project yet: " + core::join(missing, ", ") + ". " + how);
}

// Each matched Zone's name as the failures show it, by Zone GUID.
std::map<std::string, std::string> zone_labels(const rules::BuildingAssessment& assessment,
                                               const ApartmentMatch& match) {
  // Keyed by GUID because names may repeat between Zones while keys cannot. An unnamed apartment
  // is shown by its Zone's GUID, and if two apartments match the same Zone the later name stays.
  std::map<std::string, std::string> names;
  for (const auto& a : assessment.apartments()) {
    if (auto it = match.by_apartment().find(a.apartment_id()); it != match.by_apartment().end()) {
      names[it->second] = a.apartment_name().empty() ? it->second : a.apartment_name();
    }
  }
  return disambiguated(names);
}

// One value sent, and where a failure of it is reported.
struct Entry {
  // The Zone GUID, by which tally_results groups the values of one element.
  std::string zone;
  // The Zone's shown name, a slash and the property name, put at the head of a failure line.
  std::string label;
};

// The request's values and, parallel to them, their entries; values left
// undefined are counted, not sent.
struct Payload {
  Json values = Json::array();
  std::vector<Entry> entries;
  long long skipped = 0;
};

// Two matched apartments with nine values each, one of them lacking the open space figure, give 17
// values, 17 entries and a skipped count of 1.
Payload payload_of(const rules::BuildingAssessment& assessment, const ApartmentMatch& match,
                   const std::map<std::string, std::string>& properties, const std::string& ruleset,
                   const std::string& stamp) {
  const auto shown = zone_labels(assessment, match);
  Payload out;
  for (const auto& a : assessment.apartments()) {
    const auto it = match.by_apartment().find(a.apartment_id());
    // Unmatched and ambiguous apartments are passed over here and are not part of the skipped
    // count; the match itself carries them into the report.
    if (it == match.by_apartment().end()) continue;
    const std::string& zone = it->second;
    const auto texts = values_of(a, ruleset, stamp);
    for (std::size_t i = 0; i < APARTMENT_PROPERTIES.size(); ++i) {
      // The skip comes before both pushes, so an undefined value leaves no gap in either list.
      if (!texts[i]) {
        ++out.skipped;
        continue;
      }
      const std::string& name = APARTMENT_PROPERTIES[i].name();
      out.values.push_back({{"elementId", guid_ref(zone)},
                            {"propertyId", guid_ref(properties.at(name))},
                            {"propertyValue", {{"value", *texts[i]}}}});
      out.entries.push_back({zone, shown.at(zone) + " / " + name});
    }
  }
  return out;
}

// The execution results, one per value sent; an ArchicadError when they are not
// parallel to the values, since then nothing says which landed.
Json send_values(ArchicadConnection& connection, const Payload& payload) {
  // Every value of every Zone goes in this one call, in the order of the entries.
  const Json answer = connection.run_tapir("SetPropertyValuesOfElements", {{"elementPropertyValues", payload.values}});
  const Json* results = list_in(answer, "executionResults");
  if (!results || results->size() != payload.entries.size()) {
    throw ArchicadError("SetPropertyValuesOfElements returned " +
                        (results ? std::to_string(results->size()) : std::string("no")) + " results for " +
                        std::to_string(payload.entries.size()) +
                        " values; the lists must be parallel, so it is not possible to say which values landed.");
  }
  // Returned by value, because the answer that holds the list ends with this function.
  return *results;
}

// Why one value did not land.
std::string failure_of(const Json& result, const Entry& entry) {
  if (result.is_object() && result.contains("success") && result["success"] == false) {
    // The code is read only from an error object; otherwise it stays null and explain_code prints
    // "code none".
    const Json code = result.contains("error") && result["error"].is_object() ? result["error"].value("code", Json())
                                                                              : Json();
    return entry.label + ": " + error_message(result, "no message") + " [" + explain_code(code) + "]";
  }
  // An empty object has no success field, so it passes the test above and needs its own
  // explanation.
  if (result.is_object() && result.empty()) {
    return entry.label +
           ": Archicad did not report a result, which means the property is not available for this element. "
           "Re-run init-properties after classifying the zone.";
  }
  return entry.label + ": unrecognised execution result " + answer_text(result);
}

// Only a boolean true counts. A missing success field, an empty object or any other shape is
// treated as a failure and explained by failure_of.
bool landed(const Json& result) {
  return result.is_object() && result.contains("success") && result["success"] == true;
}

// The results read against their entries: which Zones took a value, which took
// none, and why each failure failed.
WriteReport tally_results(const Json& results, const Payload& payload, const ApartmentMatch& match) {
  const std::vector<Entry>& entries = payload.entries;
  std::vector<std::string> written_zones, failed_zones, failures, causes;
  std::set<std::string> written, failed, unavailable;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Json& result = results[i];
    const Entry& entry = entries[i];
    if (landed(result)) {
      // The set drops repeats and the vector keeps the order in which Zones were first seen.
      if (written.insert(entry.zone).second) written_zones.push_back(entry.zone);
      continue;
    }
    const std::string failure = failure_of(result, entry);
    failures.push_back(failure);
    // Must run before the insert below, since it asks whether this is the Zone's first failure. A
    // Zone whose first failure is a real error and whose second is an empty object is therefore
    // not marked unavailable.
    if (!failed.count(entry.zone) && result.is_object() && result.empty()) unavailable.insert(entry.zone);
    // Only a Zone's first failure becomes a cause; later ones stay in the full failure list.
    if (failed.insert(entry.zone).second) {
      failed_zones.push_back(entry.zone);
      causes.push_back(failure);
    }
  }
  std::vector<std::string> refused, not_available;
  for (const auto& zone : failed_zones) {
    // One landed value is enough to keep a Zone out of the refused list. With 8 of 9 values landed
    // it counts as written, while the ninth still appears among the failures and causes.
    if (written.count(zone)) continue;
    refused.push_back(zone);
    if (unavailable.count(zone)) not_available.push_back(zone);
  }
  // Each result either landed or added one failure, so the difference cannot go below zero: 17
  // sent with 3 failures gives 14.
  const auto values_written = static_cast<long long>(entries.size() - failures.size());
  return WriteReport(values_written, payload.skipped, std::move(written_zones), std::move(refused), match.unmatched(),
                     match.ambiguous(), std::move(failures), std::move(causes), std::move(not_available));
}

}  // namespace

// Only an integer is looked up. A string is printed as it stands, so "5" becomes "code 5", and
// null means the answer gave no code.
std::string explain_code(const Json& code) {
  if (code.is_number_integer()) {
    if (auto it = ERROR_CODE_NOTES.find(code.get<long long>()); it != ERROR_CODE_NOTES.end()) {
      return std::to_string(it->first) + ": " + it->second;
    }
  }
  if (code.is_null()) return "code none";
  return "code " + (code.is_string() ? code.get<std::string>() : answer_text(code));
}

std::string WriteReport::describe() const {
  const auto w = zones_written_.size(), r = zones_refused_.size();
  std::vector<std::string> lines;
  // The total is named only when some Zones took nothing: 3 written and 2 refused read "3 of 5
  // zones", 3 and none read "3 zones".
  std::string head = "wrote " + std::to_string(values_written_) + " property values across " +
                     (r ? std::to_string(w) + " of " + std::to_string(w + r) + " zones" : std::to_string(w) + " zones");
  if (values_skipped_) head += ", " + std::to_string(values_skipped_) + " left undefined";
  lines.push_back(head);
  if (r) {
    lines.push_back("  " + std::to_string(r) +
                    " zones took nothing at all -- every value on them was refused. The same payload landed on the "
                    "other " +
                    std::to_string(w) + ", so this is a property of those elements, not of the request.");
  }
  if (!zones_unmatched_.empty()) {
    lines.push_back("  " + std::to_string(zones_unmatched_.size()) + " apartments had no matching element: " +
                    core::join(first(zones_unmatched_, 5), ", ") + (zones_unmatched_.size() > 5 ? " ..." : ""));
  }
  if (!zones_ambiguous_.empty()) {
    lines.push_back(
        "  " + std::to_string(zones_ambiguous_.size()) +
        " apartments matched several elements and were skipped: " + core::join(first(zones_ambiguous_, 5), ", "));
  }
  // Causes are preferred, one line per element, so that a single bad element does not fill the
  // eight lines. With 11 causes, 8 are printed and the next line counts the other 3.
  const auto& shown = failure_causes_.empty() ? failures_ : failure_causes_;
  for (const auto& line : first(shown, 8)) lines.push_back("  FAILED " + line);
  if (shown.size() > 8) lines.push_back("  ... and " + std::to_string(shown.size() - 8) + " more elements failed");
  // True when some element failed more than once, as with 12 failures over 4 elements; the note
  // explains why fewer lines than failures are shown.
  if (failures_.size() > failure_causes_.size()) {
    lines.push_back("  (" + std::to_string(failures_.size()) + " failures over " +
                    std::to_string(failure_causes_.size()) +
                    " elements; only the first per element is a real cause -- Tapir does not reset its error between "
                    "an element's properties, so the rest follow from it)");
  }
  return core::join(lines, "\n");
}

// All ids are looked up in one call, then each apartment falls into exactly one of three groups:
// no element, several, or one.
ApartmentMatch match_apartments(ArchicadConnection& connection, const rules::BuildingAssessment& assessment) {
  std::vector<std::string> ids;
  for (const auto& a : assessment.apartments()) ids.push_back(a.apartment_id());
  const auto found = elements_by_ifc_ids(connection, ids);
  std::map<std::string, std::string> by_apartment;
  std::vector<std::string> unmatched, ambiguous;
  for (const auto& a : assessment.apartments()) {
    const auto it = found.find(a.apartment_id());
    // An id absent from the answer and an id with an empty list both count as no match. With
    // several elements none is picked, because nothing here tells which one is the apartment.
    const std::size_t n = it == found.end() ? 0 : it->second.size();
    if (n == 0) unmatched.push_back(label_of(a));
    else if (n > 1) ambiguous.push_back(label_of(a));
    else by_apartment[a.apartment_id()] = it->second.front();
  }
  return ApartmentMatch(std::move(by_apartment), std::move(unmatched), std::move(ambiguous));
}

// The system clock is formatted without a zone conversion, which is what makes the literal UTC in
// the text true.
std::string run_stamp_now() {
  return date::format("%Y-%m-%d %H:%M UTC", std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now()));
}

// The property check comes first, so a project that lacks them stops before any lookup or write. A
// given match is used as it is and must come from the same assessment, since its Zones are found
// by apartment id.
WriteReport write_assessment(ArchicadConnection& connection, const rules::BuildingAssessment& assessment,
                             const std::optional<ApartmentMatch>& given_match,
                             const std::optional<std::string>& run_stamp) {
  const auto properties = existing_properties(connection);
  require_properties(properties);
  const ApartmentMatch match = given_match ? *given_match : match_apartments(connection, assessment);
  // Fixed once before the payload is built, so all Zones of a run carry the same stamp.
  const std::string stamp = run_stamp ? *run_stamp : run_stamp_now();
  const Payload payload = payload_of(assessment, match, properties, ruleset_value(assessment), stamp);
  // With nothing to send no request is made, and the report still names the unmatched and
  // ambiguous apartments.
  if (payload.entries.empty()) return WriteReport(0, payload.skipped, {}, {}, match.unmatched(), match.ambiguous());
  const Json results = send_values(connection, payload);
  return tally_results(results, payload, match);
}

}  // namespace quembra::archicad
