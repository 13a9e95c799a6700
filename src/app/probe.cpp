/*
 * Questions one Archicad project over a single connection and gathers the answers into
 * ProjectOptions. options opens the connection, and options_over first asks for the add-on version
 * and the project; an Archicad error there ends the reading with one problem. After that each
 * question runs through `ask`, which turns an exception into a problem line and goes on. The small
 * helpers check the JSON and throw ShapeError, which `ask` reports the same way. zones_by_layer
 * and storeys_from need no connection: they work on rows already fetched.
 */
#include "app/probe.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "archicad/databases.hpp"
#include "archicad/errors.hpp"
#include "archicad/georeferencing.hpp"
#include "archicad/http_transport.hpp"
#include "archicad/navigator.hpp"
#include "archicad/room_labels.hpp"
#include "archicad/zones.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"
#include "studies/sun_views/sun_eyes.hpp"

namespace quembra::app {

namespace {

using archicad::ArchicadConnection;
using archicad::Json;
using Names = std::vector<std::string>;

// An answer Archicad gave that is not what the question expects.
class ShapeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool is_blank(std::string_view text) { return core::trimmed(text).empty(); }

// Hands back a reference to its argument, as list_in does with a member of it, so the answer must
// outlive the use of the result.
const Json& object_answer(const Json& answer, std::string_view command) {
  if (!answer.is_object()) throw ShapeError(fmt::format("{} did not answer an object", command));
  return answer;
}

const Json& list_in(const Json& answer, const char* member, std::string_view command) {
  const auto found = object_answer(answer, command).find(member);
  if (found == answer.end() || !found->is_array())
    throw ShapeError(fmt::format("{} answered no list '{}'", command, member));
  return *found;
}

// The `name` of every row of a list; a row without a text name is the wrong shape.
Names names_in(const Json& answer, const char* member, std::string_view command) {
  // Order, blanks and duplicates are kept, because layer_list compares the count with the number
  // of ids it asked for.
  Names names;
  for (const Json& row : list_in(answer, member, command)) {
    if (!row.is_object() || !row.contains("name") || !row["name"].is_string())
      throw ShapeError(fmt::format("{} answered a row of '{}' without a name", command, member));
    names.push_back(row["name"].get<std::string>());
  }
  return names;
}

// Duplicates stay; subset_names removes its own afterwards.
Names sorted_without_blanks(Names names) {
  std::erase_if(names, [](const std::string& name) { return is_blank(name); });
  std::sort(names.begin(), names.end());
  return names;
}

Names attribute_names(ArchicadConnection& connection, const char* type) {
  return names_in(connection.run_tapir("GetAttributesByType", {{"attributeType", type}}), "attributes",
                  "GetAttributesByType");
}

// Every layer's name, from the attribute list and the layer list, which must agree.
Names layer_list(ArchicadConnection& connection) {
  const Json attributes = connection.run_tapir("GetAttributesByType", {{"attributeType", "Layer"}});
  // GetLayers gets each id wrapped in an object of its own, so the list is rebuilt from the
  // attribute rows instead of being passed on.
  Json ids = Json::array();
  for (const Json& row : list_in(attributes, "attributes", "GetAttributesByType")) {
    if (!row.is_object() || !row.contains("attributeId"))
      throw ShapeError("GetAttributesByType answered a layer without an attributeId");
    ids.push_back({{"attributeId", row["attributeId"]}});
  }
  const Json layers = connection.run_tapir("GetLayers", {{"attributeIds", ids}});
  const Names names = names_in(layers, "layers", "GetLayers");
  // Compared before the caller drops blank names, which would make the counts differ for a good
  // answer.
  if (names.size() != ids.size())
    throw ShapeError(fmt::format("GetLayers answered {} layers for {} asked", names.size(), ids.size()));
  return names;
}

Json layout_book(ArchicadConnection& connection) {
  const Json answer = connection.run_tapir("GetNavigatorItemTree", {{"navigatorMapId", "LayoutBook"}});
  const auto tree = object_answer(answer, "GetNavigatorItemTree").find("navigatorItemTree");
  if (tree == answer.end() || !tree->is_object())
    throw ShapeError("GetNavigatorItemTree answered no navigatorItemTree");
  return *tree;
}

bool is_kind(const archicad::NavigatorItem& item, std::string_view kind) {
  return ingest::case_fold(item.kind()) == ingest::case_fold(kind);
}

// Names stay in the order of the walk and blanks are kept, unlike the sorted lists of the other
// questions.
Names master_names(ArchicadConnection& connection) {
  Names names;
  for (const archicad::NavigatorItem& item : archicad::walk(layout_book(connection)))
    if (is_kind(item, "MasterLayoutItem")) names.push_back(item.name());
  return names;
}

Names subset_names(ArchicadConnection& connection) {
  Names names;
  for (const archicad::NavigatorItem& item : archicad::walk(layout_book(connection)))
    if (is_kind(item, "SubSetItem")) names.push_back(item.name());
  names = sorted_without_blanks(std::move(names));
  // std::unique drops only neighbouring repeats, so it relies on the sort in the line above.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// An Archicad error, such as a refused command, falls back to the overrides found in the views. A
// ShapeError is not an ArchicadError, so a malformed answer goes up to `ask` instead.
Names override_names(ArchicadConnection& connection) {
  try {
    return sorted_without_blanks(names_in(connection.run_quembra("GetGraphicOverrideCombinations"), "combinations",
                                          "GetGraphicOverrideCombinations"));
  } catch (const archicad::ArchicadError&) {
    return studies::overrides_in_views(connection);
  }
}

// Only the categories are optional here. An error from the layer names or the zones themselves
// leaves the function and costs the whole question.
ZoneReading zone_reading(ArchicadConnection& connection) {
  const archicad::LayerNames layers = archicad::layer_names(connection);
  std::map<std::string, std::string> categories;
  try {
    categories = archicad::zone_categories(connection);
  } catch (const archicad::ArchicadError&) {
    // Without categories the kinds are still told apart by name and area.
  }
  std::vector<CountedZone> counted;
  for (const archicad::ArchicadZone& zone : archicad::zones(connection)) {
    // A zone without an outline counts with an area of 0.0, which can pull down the median of its
    // kind.
    counted.push_back({zone.layer_index(), zone.name(), zone.number(),
                       zone.outline().empty() ? 0.0 : archicad::polygon_area(zone.outline()), zone.category_guid(),
                       zone.storey_index()});
  }
  return zones_by_layer(counted, layers, categories);
}

// Tests how the number was parsed, not its value: 2 passes, 2.0 is a floating-point number and
// does not.
bool is_whole(const Json& value) { return value.is_number_integer() || value.is_number_unsigned(); }

// Areas 4, 10 and 6 give 6; areas 4 and 10 give 7. The list must not be empty, which holds for a
// tally because each one is created together with its first area.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

// A failed scan and a scan that finds nothing look the same to the caller.
std::vector<archicad::Instance> running() {
  try {
    return archicad::find_instances();
  } catch (const std::exception&) {
    return {};
  }
}

// Groups first and summarises after: the first loop files each zone under (layer, label), the
// second reduces each tally to a count, a median area, the commonest category and its storeys.
// Zones whose layer index is absent, unknown or blank by name are left out.
ZoneReading zones_by_layer(const std::vector<CountedZone>& zones, const std::map<long long, std::string>& layer_names,
                           const std::map<std::string, std::string>& categories) {
  struct Tally {
    std::vector<double> areas;
    std::vector<std::pair<std::string, int>> categories;  // in the order met
    std::set<int> storeys;
  };
  std::map<std::pair<std::string, std::string>, Tally> tallies;
  Names layers;
  for (const CountedZone& zone : zones) {
    if (!zone.layer_index) continue;
    const auto named = layer_names.find(*zone.layer_index);
    if (named == layer_names.end() || is_blank(named->second)) continue;
    const std::string& layer = named->second;
    // Noted before the labels are looked at, so a layer whose zones have neither name nor number
    // is still listed.
    if (std::find(layers.begin(), layers.end(), layer) == layers.end()) layers.push_back(layer);
    std::string category;
    if (zone.category_guid) {
      // The lookup is in upper case, so the keys of `categories` must be upper case too or no
      // category is found.
      const std::string upper = core::ascii_upper(*zone.category_guid);
      if (const auto found = categories.find(upper); found != categories.end()) category = found->second;
    }
    Names labels;
    // A zone named "Kitchen" with number "12" counts under both labels, and one with "12" in both
    // fields counts once. The counts of the kinds can therefore add up to more than the number of
    // zones.
    for (const std::string& text : {core::trimmed(zone.name), core::trimmed(zone.number)})
      if (!text.empty() && std::find(labels.begin(), labels.end(), text) == labels.end()) labels.push_back(text);
    for (const std::string& label : labels) {
      Tally& tally = tallies[{layer, label}];
      tally.areas.push_back(zone.area_m2);
      if (zone.storey_index) tally.storeys.insert(static_cast<int>(*zone.storey_index));
      // A zone without a known category still adds its area and storey, but has no vote on the
      // category.
      if (category.empty()) continue;
      auto counted = std::find_if(tally.categories.begin(), tally.categories.end(),
                                  [&](const auto& entry) { return entry.first == category; });
      if (counted == tally.categories.end()) {
        tally.categories.emplace_back(category, 1);
      } else {
        ++counted->second;
      }
    }
  }
  ZoneReading reading;
  for (const auto& [key, tally] : tallies) {
    std::string category;
    int most = 0;
    for (const auto& [name, count] : tally.categories) {
      // Strictly greater, so on a tie the category met first stays: B twice and then A twice gives
      // B. With no votes the category is empty.
      if (count > most) category = name, most = count;
    }
    reading.zone_kinds.emplace_back(key.first, key.second, static_cast<int>(tally.areas.size()), median(tally.areas),
                                    category, std::vector<int>(tally.storeys.begin(), tally.storeys.end()));
  }
  // Labels are unique within a layer, so comparing them last settles the order of equal areas.
  std::stable_sort(reading.zone_kinds.begin(), reading.zone_kinds.end(), [](const ZoneKind& a, const ZoneKind& b) {
    if (a.layer() != b.layer()) return a.layer() < b.layer();
    if (a.area_m2() != b.area_m2()) return a.area_m2() > b.area_m2();
    return a.label() < b.label();
  });
  std::sort(layers.begin(), layers.end());
  reading.zone_layers = std::move(layers);
  return reading;
}

// Each row feeds three results independently, and a field of the wrong kind costs only the results
// that need it. The row {"index": 1, "elevation": 3.0, "name": "First"} adds storey 1 and can set
// the top to 3.0, but gets no entry in storey_indices, which requires `level`.
StoreyReading storeys_from(const Json& rows) {
  StoreyReading reading;
  struct Named {
    double level;
    std::string name;
    int index;
  };
  std::vector<Named> named;
  for (const Json& row : rows) {
    if (!row.is_object()) continue;
    const Json index = row.value("index", Json());
    const Json level = row.value("level", Json());
    if (is_whole(index)) reading.storeys.push_back(index.get<int>());
    // `elevation` stands in only when `level` is absent. A `level` that is present but not a
    // number gives no height at all.
    const Json height = row.contains("level") ? level : row.value("elevation", Json());
    if (height.is_number()) {
      const double metres = height.get<double>();
      // The top starts out unset rather than at 0, so a project with storeys only at -6 and -3
      // gets -3.
      if (!reading.top_storey_m || metres > *reading.top_storey_m) reading.top_storey_m = metres;
    }
    const Json name = row.value("name", Json());
    if (name.is_string() && !is_blank(name.get<std::string>()) && level.is_number() && is_whole(index))
      named.push_back({level.get<double>(), core::trimmed(name.get<std::string>()), index.get<int>()});
  }
  std::sort(reading.storeys.begin(), reading.storeys.end());
  // Level decides first; name and index only make the order definite for storeys at the same
  // height.
  std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
    return std::tie(a.level, a.name, a.index) < std::tie(b.level, b.name, b.index);
  });
  for (const Named& storey : named) reading.storey_indices.emplace_back(storey.name, storey.index);
  return reading;
}

ProjectOptions options(int port, const std::string& host) {
  ArchicadConnection connection(std::make_shared<archicad::HttpTransport>(host, port, READING_SECONDS));
  return options_over(connection, port);
}

ProjectOptions options_over(ArchicadConnection& connection, int port) {
  ProjectOptions::Members m;
  try {
    m.tapir = connection.tapir_version();
    const Json info = connection.run_tapir("GetProjectInfo");
    // A missing project name is no problem line; the project is then just left unset.
    if (info.is_object() && info.contains("projectName") && info["projectName"].is_string())
      m.project = info["projectName"].get<std::string>();
  } catch (const archicad::ArchicadError& error) {
    // Archicad refusing the add-on's commands as unregistered is the add-on missing too.
    if (dynamic_cast<const archicad::TapirUnavailableError*>(&error) != nullptr || archicad::lacks_command(error)) {
      // Starts from fresh members, since `m` may already hold the add-on version when it was the
      // second call that failed.
      ProjectOptions::Members missing;
      missing.tapir_missing = true;
      missing.problems = {std::string(TAPIR_MISSING_PROBLEM)};
      return ProjectOptions(std::move(missing));
    }
    ProjectOptions::Members unreachable;
    unreachable.problems = {fmt::format("cannot reach Archicad on port {}: {}", port, error.what())};
    return ProjectOptions(std::move(unreachable));
  }

  // Questions write to `m` by reference and assign after their reading is done, so one that fails
  // while reading leaves its members at their defaults. Problem lines come out in the order of the
  // questions below.
  const auto ask = [&](std::string_view what, const std::function<void()>& question) {
    try {
      question();
    } catch (const std::exception& error) {
      // An Archicad failure or an answer of the wrong shape costs this question only.
      m.problems.push_back(fmt::format("{}: {}", what, error.what()));
    }
  };
  // Goes before the other questions so that they are asked with the model database current; if it
  // fails, they are asked all the same.
  ask("current database", [&] { archicad::ensure_model_database(connection); });
  ask("layers", [&] { m.layers = sorted_without_blanks(layer_list(connection)); });
  ask("layer combinations",
      [&] { m.combinations = sorted_without_blanks(attribute_names(connection, "LayerCombination")); });
  ask("master layouts", [&] { m.masters = master_names(connection); });
  ask("pen sets", [&] { m.pen_sets = sorted_without_blanks(attribute_names(connection, "PenTable")); });
  ask("graphic overrides", [&] { m.overrides = override_names(connection); });
  ask("layout book", [&] { m.subsets = subset_names(connection); });
  ask("zones", [&] {
    ZoneReading reading = zone_reading(connection);
    m.zone_layers = std::move(reading.zone_layers);
    m.zone_kinds = std::move(reading.zone_kinds);
  });
  ask("storeys", [&] {
    // list_in returns a reference into the temporary answer, which lives until the end of this
    // statement. Storing that reference for a later line would leave it dangling.
    StoreyReading reading = storeys_from(list_in(connection.run_tapir("GetStories"), "stories", "GetStories"));
    m.storeys = std::move(reading.storeys);
    m.storey_indices = std::move(reading.storey_indices);
    m.top_storey_m = reading.top_storey_m;
  });
  ask("project location", [&] {
    const archicad::GeoLocation place = archicad::read_geo_location(connection);
    m.latitude = place.latitude_deg();
    m.longitude = place.longitude_deg();
    m.north_radians = place.north_radians();
  });
  return ProjectOptions(std::move(m));
}

}  // namespace quembra::app
