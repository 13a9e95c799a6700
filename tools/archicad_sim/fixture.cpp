#include "fixture.hpp"

#include <fstream>
#include <functional>
#include <set>

#include "simulator.hpp"

namespace quembra::archicad_sim {

namespace {

class Checker {
 public:
  explicit Checker(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void fail(const std::string& entry, const std::string& problem) const {
    throw SimulatorError(file_ + ": " + entry + ": " + problem);
  }

  const Json& member(const Json& j, const std::string& entry, const char* key, Json::value_t type) const {
    if (!j.is_object() || !j.contains(key)) fail(entry, std::string("\"") + key + "\" is missing");
    const Json& v = j[key];
    const bool fits = type == Json::value_t::number_float     ? v.is_number()
                      : type == Json::value_t::number_integer ? v.is_number_integer()
                                                              : v.type() == type;
    if (!fits) fail(entry + "." + key, "has the wrong type (" + std::string(v.type_name()) + ")");
    return v;
  }

 private:
  std::string file_;
};

using T = Json::value_t;

}  // namespace

void check_fixture(const Json& f, const std::string& file) {
  const Checker c(file);
  if (!f.is_object()) c.fail("(top)", "a fixture is a JSON object");
  c.member(f, "project", "project", T::object);
  const Json& add_on = c.member(f, "(top)", "addOn", T::object);
  c.member(add_on, "addOn", "version", T::string);
  c.member(add_on, "addOn", "namespaces", T::array);
  if (!f["location"].is_null()) {
    for (const char* k : {"latitude", "longitude", "altitude", "north"})
      c.member(f["location"], "location", k, T::number_float);
  }
  std::set<long long> storeys, layers;
  std::set<std::string> guids, databases, items;
  const Json& stories = c.member(f, "(top)", "stories", T::array);
  if (stories.empty()) c.fail("stories", "a project has at least one storey");
  for (std::size_t i = 0; i < stories.size(); ++i) {
    const std::string entry = "stories[" + std::to_string(i) + "]";
    if (!storeys.insert(c.member(stories[i], entry, "index", T::number_integer).get<long long>()).second)
      c.fail(entry + ".index", "repeats another storey's index");
    c.member(stories[i], entry, "name", T::string);
    c.member(stories[i], entry, "level", T::number_float);
    c.member(stories[i], entry, "floorId", T::number_integer);
    c.member(stories[i], entry, "dispOnSections", T::boolean);
  }
  const Json& layer_list = c.member(f, "(top)", "layers", T::array);
  for (std::size_t i = 0; i < layer_list.size(); ++i) {
    const std::string entry = "layers[" + std::to_string(i) + "]";
    if (!layers.insert(c.member(layer_list[i], entry, "index", T::number_integer).get<long long>()).second)
      c.fail(entry + ".index", "repeats another layer's index");
    if (!guids.insert(c.member(layer_list[i], entry, "guid", T::string).get<std::string>()).second)
      c.fail(entry + ".guid", "repeats another guid");
    c.member(layer_list[i], entry, "name", T::string);
    for (const char* k : {"isHidden", "isLocked", "isWireframe"}) c.member(layer_list[i], entry, k, T::boolean);
    c.member(layer_list[i], entry, "intersectionGroupNr", T::number_integer);
  }
  for (const char* list : {"layerCombinations", "zoneCategories", "penTables"}) {
    const Json& l = c.member(f, "(top)", list, T::array);
    for (std::size_t i = 0; i < l.size(); ++i) {
      const std::string entry = std::string(list) + "[" + std::to_string(i) + "]";
      c.member(l[i], entry, "index", T::number_integer);
      c.member(l[i], entry, "name", T::string);
      if (!guids.insert(c.member(l[i], entry, "guid", T::string).get<std::string>()).second)
        c.fail(entry + ".guid", "repeats another guid");
    }
  }
  std::function<void(const Json&, const std::string&)> walk_items = [&](const Json& list, const std::string& at) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string entry = at + "[" + std::to_string(i) + "]";
      items.insert(c.member(list[i], entry, "guid", T::string).get<std::string>());
      c.member(list[i], entry, "name", T::string);
      if (list[i].contains("children")) walk_items(c.member(list[i], entry, "children", T::array), entry + ".children");
    }
  };
  const Json& systems = c.member(f, "(top)", "classificationSystems", T::array);
  for (std::size_t i = 0; i < systems.size(); ++i) {
    const std::string entry = "classificationSystems[" + std::to_string(i) + "]";
    c.member(systems[i], entry, "guid", T::string);
    c.member(systems[i], entry, "name", T::string);
    c.member(systems[i], entry, "version", T::string);
    walk_items(c.member(systems[i], entry, "items", T::array), entry + ".items");
  }
  std::set<std::string> groups;
  const Json& group_list = c.member(f, "(top)", "propertyGroups", T::array);
  for (std::size_t i = 0; i < group_list.size(); ++i) {
    const std::string entry = "propertyGroups[" + std::to_string(i) + "]";
    groups.insert(c.member(group_list[i], entry, "guid", T::string).get<std::string>());
    c.member(group_list[i], entry, "name", T::string);
  }
  const Json& props = c.member(f, "(top)", "properties", T::array);
  for (std::size_t i = 0; i < props.size(); ++i) {
    const std::string entry = "properties[" + std::to_string(i) + "]";
    c.member(props[i], entry, "guid", T::string);
    c.member(props[i], entry, "name", T::string);
    if (!groups.count(c.member(props[i], entry, "group", T::string).get<std::string>()))
      c.fail(entry + ".group", "names no property group of the fixture");
    for (const auto& a : c.member(props[i], entry, "availability", T::array))
      if (!a.is_string() || !items.count(a.get<std::string>()))
        c.fail(entry + ".availability", "names no classification item");
  }
  const Json& dbs = c.member(f, "(top)", "databases", T::array);
  for (std::size_t i = 0; i < dbs.size(); ++i) {
    const std::string entry = "databases[" + std::to_string(i) + "]";
    if (!databases.insert(c.member(dbs[i], entry, "guid", T::string).get<std::string>()).second)
      c.fail(entry + ".guid", "repeats another database");
    c.member(dbs[i], entry, "windowType", T::string);
    if (dbs[i].contains("storey") &&
        !storeys.count(c.member(dbs[i], entry, "storey", T::number_integer).get<long long>()))
      c.fail(entry + ".storey", "names no storey of the fixture");
  }
  const Json& elements = c.member(f, "(top)", "elements", T::array);
  std::set<std::string> element_guids;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Json& e = elements[i];
    const std::string entry = "elements[" + std::to_string(i) + "]";
    if (!element_guids.insert(c.member(e, entry, "guid", T::string).get<std::string>()).second)
      c.fail(entry + ".guid", "repeats another element");
    c.member(e, entry, "type", T::string);
    c.member(e, entry, "details", T::object);
    if (!storeys.count(c.member(e, entry, "floor", T::number_integer).get<long long>()))
      c.fail(entry + ".floor", "names no storey of the fixture");
    if (!layers.count(c.member(e, entry, "layer", T::number_integer).get<long long>()))
      c.fail(entry + ".layer", "names no layer of the fixture");
    for (const auto& item : c.member(e, entry, "classifications", T::array))
      if (!item.is_string() || !items.count(item.get<std::string>()))
        c.fail(entry + ".classifications", "names no classification item");
    if (e.contains("database") && !databases.count(c.member(e, entry, "database", T::string).get<std::string>()))
      c.fail(entry + ".database", "names no database of the fixture");
    if (e.contains("geometry")) {
      const Json& box = c.member(c.member(e, entry, "geometry", T::object), entry + ".geometry", "box", T::array);
      if (box.size() != 6) c.fail(entry + ".geometry.box", "is six numbers: x0, y0, z0, x1, y1, z1");
      for (const auto& v : box)
        if (!v.is_number()) c.fail(entry + ".geometry.box", "is six numbers: x0, y0, z0, x1, y1, z1");
    }
  }
  std::function<void(const Json&, const std::string&)> walk_nodes = [&](const Json& n, const std::string& entry) {
    c.member(n, entry, "guid", T::string);
    c.member(n, entry, "name", T::string);
    c.member(n, entry, "type", T::string);
    if (n.contains("database") && !databases.count(c.member(n, entry, "database", T::string).get<std::string>()))
      c.fail(entry + ".database", "names no database of the fixture");
    if (n.contains("children")) {
      const Json& kids = c.member(n, entry, "children", T::array);
      for (std::size_t i = 0; i < kids.size(); ++i) walk_nodes(kids[i], entry + ".children[" + std::to_string(i) + "]");
    }
  };
  const Json& nav = c.member(f, "(top)", "navigator", T::object);
  for (const char* map : {"ProjectMap", "PublicViewMap", "LayoutBook"})
    walk_nodes(c.member(nav, "navigator", map, T::object), std::string("navigator.") + map);
  if (f.contains("graphicOverrides")) {
    for (const auto& name : c.member(f, "(top)", "graphicOverrides", T::array))
      if (!name.is_string()) c.fail("graphicOverrides", "holds a name that is not text");
  }
  c.member(f, "(top)", "hotlinks", T::array);
  c.member(f, "(top)", "viewSettings", T::object);
  const Json& window = c.member(f, "(top)", "window", T::object);
  for (const char* k : {"visible", "current"})
    if (!databases.count(c.member(window, "window", k, T::string).get<std::string>()))
      c.fail(std::string("window.") + k, "names no database of the fixture");
  for (const auto& g : c.member(f, "(top)", "selection", T::array))
    if (!g.is_string() || !element_guids.count(g.get<std::string>()))
      c.fail("selection", "names an element the fixture does not hold");
  if (f.contains("fillToolDefault")) c.member(f, "(top)", "fillToolDefault", T::number_integer);
}

Json load_fixture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SimulatorError(path.string() + ": cannot be read. Give --fixture a project fixture file.");
  Json f;
  try {
    f = Json::parse(in);
  } catch (const Json::parse_error& e) {
    throw SimulatorError(path.string() + ": (top): is not JSON (" + e.what() + ")");
  }
  check_fixture(f, path.string());
  return f;
}

}  // namespace quembra::archicad_sim
