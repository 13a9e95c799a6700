/*
 * Reads a project fixture from disk, parses it as JSON and proves its members present, of the
 * right kind and consistent with each other before handing it back. load_fixture turns a read or
 * parse failure into a SimulatorError, then check_fixture runs a FixtureChecker over the parsed
 * value. The checker goes through the top members in a fixed order and fills sets of storey,
 * layer, item, database and element keys, against which later members' references are looked up.
 * Checker supplies the typed member lookup and the error text, so a failure carries the file, the
 * path of the entry and the problem.
 */
#include "fixture.hpp"

#include <fstream>
#include <set>

#include "simulator.hpp"

namespace quembra::archicad_sim {

namespace {

// Holds the file name so that the checks need to pass just the entry path and the problem.
class Checker {
 public:
  explicit Checker(std::string file) : file_(std::move(file)) {}

  // Being noreturn matters to the callers: code after a failed test may rely on the tested
  // condition without a return of its own.
  [[noreturn]] void fail(const std::string& entry, const std::string& problem) const {
    throw SimulatorError(file_ + ": " + entry + ": " + problem);
  }

  // Returns a reference into j, so the result lives as long as the fixture does. The requested
  // type is a class of values, not an exact tag: number_float takes any number, so a level of 3
  // passes, while number_integer takes signed and unsigned integers but refuses 2.0. Other types
  // must match exactly.
  const Json& member(const Json& j, const std::string& entry, const char* key, Json::value_t type) const {
    // A value that is not an object is reported as lacking the key: an element given as 5 fails
    // with "guid" is missing. The lookup below needs the key to exist, since operator[] on a const
    // object cannot add it.
    if (!j.is_object() || !j.contains(key)) fail(entry, std::string("\"") + key + "\" is missing");
    const Json& v = j[key];
    // Comparing v.type() alone would refuse ordinary indexes, because the parser stores a
    // non-negative integer as number_unsigned, not number_integer.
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

// Walks a fixture part by part, gathering what later parts may name; each check
// throws at the first fault it finds.
class FixtureChecker {
 public:
  FixtureChecker(const Json& f, const std::string& file) : f_(f), c_(file) {}

  // The order is part of the check. Storeys come before databases and elements, layers before
  // elements, classifications before properties and elements, databases before elements, navigator
  // and window, and elements before the selection. Moving a step ahead of the one that fills its
  // set would make good references fail.
  void run() {
    project();
    storeys();
    layers();
    attribute_lists();
    classifications();
    properties();
    databases();
    elements();
    navigator();
    window_and_selection();
  }

 private:
  // The project, the add-on and, when given, the location.
  void project() const {
    if (!f_.is_object()) c_.fail("(top)", "a fixture is a JSON object");
    c_.member(f_, "project", "project", T::object);
    const Json& add_on = c_.member(f_, "(top)", "addOn", T::object);
    c_.member(add_on, "addOn", "version", T::string);
    c_.member(add_on, "addOn", "namespaces", T::array);
    if (!f_["location"].is_null()) {
      for (const char* k : {"latitude", "longitude", "altitude", "north"})
        c_.member(f_["location"], "location", k, T::number_float);
    }
  }

  // At least one storey, indexes unrepeated; gathers the indexes.
  void storeys() {
    const Json& stories = c_.member(f_, "(top)", "stories", T::array);
    if (stories.empty()) c_.fail("stories", "a project has at least one storey");
    for (std::size_t i = 0; i < stories.size(); ++i) {
      const std::string entry = "stories[" + std::to_string(i) + "]";
      // insert().second is false when the index is already in the set. Indexes need not start at 0
      // or run without gaps: 0, 2, -1 passes, and a second 0 fails at its own entry.
      if (!storeys_.insert(c_.member(stories[i], entry, "index", T::number_integer).get<long long>()).second)
        c_.fail(entry + ".index", "repeats another storey's index");
      c_.member(stories[i], entry, "name", T::string);
      c_.member(stories[i], entry, "level", T::number_float);
      c_.member(stories[i], entry, "floorId", T::number_integer);
      c_.member(stories[i], entry, "dispOnSections", T::boolean);
    }
  }

  // Layers with unrepeated indexes and guids; gathers both.
  void layers() {
    const Json& layer_list = c_.member(f_, "(top)", "layers", T::array);
    for (std::size_t i = 0; i < layer_list.size(); ++i) {
      const std::string entry = "layers[" + std::to_string(i) + "]";
      // Elements name their layer by this index, so two layers sharing one would make that
      // reference ambiguous.
      if (!layers_.insert(c_.member(layer_list[i], entry, "index", T::number_integer).get<long long>()).second)
        c_.fail(entry + ".index", "repeats another layer's index");
      unique_guid(layer_list[i], entry);
      c_.member(layer_list[i], entry, "name", T::string);
      for (const char* k : {"isHidden", "isLocked", "isWireframe"}) c_.member(layer_list[i], entry, k, T::boolean);
      c_.member(layer_list[i], entry, "intersectionGroupNr", T::number_integer);
    }
  }

  // Layer combinations, zone categories and pen tables: each guid unrepeated among them and the layers.
  void attribute_lists() {
    // Indexes are checked here for type alone and may repeat. The guids go into the set that
    // layers() began, which is why a pen table cannot reuse a layer's guid.
    for (const char* list : {"layerCombinations", "zoneCategories", "penTables"}) {
      const Json& l = c_.member(f_, "(top)", list, T::array);
      for (std::size_t i = 0; i < l.size(); ++i) {
        const std::string entry = std::string(list) + "[" + std::to_string(i) + "]";
        c_.member(l[i], entry, "index", T::number_integer);
        c_.member(l[i], entry, "name", T::string);
        unique_guid(l[i], entry);
      }
    }
  }

  // guids_ covers layers and the three attribute lists. Databases and elements keep sets of their
  // own, so a guid shared between, say, a layer and a database is not reported.
  void unique_guid(const Json& attribute, const std::string& entry) {
    if (!guids_.insert(c_.member(attribute, entry, "guid", T::string).get<std::string>()).second)
      c_.fail(entry + ".guid", "repeats another guid");
  }

  // Classification systems and their item trees; gathers the item guids.
  void classifications() {
    const Json& systems = c_.member(f_, "(top)", "classificationSystems", T::array);
    for (std::size_t i = 0; i < systems.size(); ++i) {
      const std::string entry = "classificationSystems[" + std::to_string(i) + "]";
      c_.member(systems[i], entry, "guid", T::string);
      c_.member(systems[i], entry, "name", T::string);
      c_.member(systems[i], entry, "version", T::string);
      class_items(c_.member(systems[i], entry, "items", T::array), entry + ".items");
    }
  }

  // Recurses depth first and extends the path as it goes, giving entries such as
  // classificationSystems[0].items[1].children[0]. Parents are recorded as well as leaves, so an
  // element may carry either. A repeated guid is absorbed by the set without an error.
  void class_items(const Json& list, const std::string& at) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string entry = at + "[" + std::to_string(i) + "]";
      items_.insert(c_.member(list[i], entry, "guid", T::string).get<std::string>());
      c_.member(list[i], entry, "name", T::string);
      // Leaving out children and giving an empty array both end the recursion.
      if (list[i].contains("children"))
        class_items(c_.member(list[i], entry, "children", T::array), entry + ".children");
    }
  }

  // Property groups, then properties naming a group and classification items of the fixture.
  void properties() const {
    // Local because no later step refers to a property group.
    std::set<std::string> groups;
    const Json& group_list = c_.member(f_, "(top)", "propertyGroups", T::array);
    for (std::size_t i = 0; i < group_list.size(); ++i) {
      const std::string entry = "propertyGroups[" + std::to_string(i) + "]";
      groups.insert(c_.member(group_list[i], entry, "guid", T::string).get<std::string>());
      c_.member(group_list[i], entry, "name", T::string);
    }
    const Json& props = c_.member(f_, "(top)", "properties", T::array);
    for (std::size_t i = 0; i < props.size(); ++i) {
      const std::string entry = "properties[" + std::to_string(i) + "]";
      c_.member(props[i], entry, "guid", T::string);
      c_.member(props[i], entry, "name", T::string);
      if (!groups.count(c_.member(props[i], entry, "group", T::string).get<std::string>()))
        c_.fail(entry + ".group", "names no property group of the fixture");
      // An empty availability list passes. The is_string test has to come first, since
      // get<std::string>() on another type throws the library's own error, without the file and
      // entry.
      for (const auto& a : c_.member(props[i], entry, "availability", T::array))
        if (!a.is_string() || !items_.count(a.get<std::string>()))
          c_.fail(entry + ".availability", "names no classification item");
    }
  }

  // Databases with unrepeated guids, on storeys of the fixture; gathers the guids.
  void databases() {
    const Json& dbs = c_.member(f_, "(top)", "databases", T::array);
    for (std::size_t i = 0; i < dbs.size(); ++i) {
      const std::string entry = "databases[" + std::to_string(i) + "]";
      if (!databases_.insert(c_.member(dbs[i], entry, "guid", T::string).get<std::string>()).second)
        c_.fail(entry + ".guid", "repeats another database");
      c_.member(dbs[i], entry, "windowType", T::string);
      // The storey is optional, and the short circuit keeps member() from failing a database that
      // has none.
      if (dbs[i].contains("storey") &&
          !storeys_.count(c_.member(dbs[i], entry, "storey", T::number_integer).get<long long>()))
        c_.fail(entry + ".storey", "names no storey of the fixture");
    }
  }

  void elements() {
    const Json& elements = c_.member(f_, "(top)", "elements", T::array);
    for (std::size_t i = 0; i < elements.size(); ++i) element(elements[i], "elements[" + std::to_string(i) + "]");
  }

  // One element: an unrepeated guid, and storey, layer, items and database the fixture holds.
  void element(const Json& e, const std::string& entry) {
    // Guids are gathered here for the selection, which is checked last. The contents of details
    // are not looked into, just that it is an object.
    if (!element_guids_.insert(c_.member(e, entry, "guid", T::string).get<std::string>()).second)
      c_.fail(entry + ".guid", "repeats another element");
    c_.member(e, entry, "type", T::string);
    c_.member(e, entry, "details", T::object);
    if (!storeys_.count(c_.member(e, entry, "floor", T::number_integer).get<long long>()))
      c_.fail(entry + ".floor", "names no storey of the fixture");
    if (!layers_.count(c_.member(e, entry, "layer", T::number_integer).get<long long>()))
      c_.fail(entry + ".layer", "names no layer of the fixture");
    for (const auto& item : c_.member(e, entry, "classifications", T::array))
      if (!item.is_string() || !items_.count(item.get<std::string>()))
        c_.fail(entry + ".classifications", "names no classification item");
    known_database(e, entry);
    // Geometry may be left out, but once given it must hold a box of exactly six numbers.
    if (e.contains("geometry")) {
      const Json& box = c_.member(c_.member(e, entry, "geometry", T::object), entry + ".geometry", "box", T::array);
      if (box.size() != 6) c_.fail(entry + ".geometry.box", "is six numbers: x0, y0, z0, x1, y1, z1");
      for (const auto& v : box)
        if (!v.is_number()) c_.fail(entry + ".geometry.box", "is six numbers: x0, y0, z0, x1, y1, z1");
    }
  }

  // A "database" member, when given, names a database of the fixture.
  void known_database(const Json& j, const std::string& entry) const {
    // Shared by elements and navigator nodes. Needs databases() to have run, or each name given
    // would be unknown.
    if (j.contains("database") && !databases_.count(c_.member(j, entry, "database", T::string).get<std::string>()))
      c_.fail(entry + ".database", "names no database of the fixture");
  }

  // The navigator's three maps, node by node.
  void navigator() const {
    const Json& nav = c_.member(f_, "(top)", "navigator", T::object);
    for (const char* map : {"ProjectMap", "PublicViewMap", "LayoutBook"})
      navigator_node(c_.member(nav, "navigator", map, T::object), std::string("navigator.") + map);
  }

  // Checks a node before its children, so a fault in a parent is reported ahead of one below it.
  // Node guids are not compared with each other.
  void navigator_node(const Json& n, const std::string& entry) const {
    c_.member(n, entry, "guid", T::string);
    c_.member(n, entry, "name", T::string);
    c_.member(n, entry, "type", T::string);
    known_database(n, entry);
    if (n.contains("children")) {
      const Json& kids = c_.member(n, entry, "children", T::array);
      for (std::size_t i = 0; i < kids.size(); ++i)
        navigator_node(kids[i], entry + ".children[" + std::to_string(i) + "]");
    }
  }

  // The remaining top members: overrides, hotlinks, view settings, the open window, the selection.
  void window_and_selection() const {
    if (f_.contains("graphicOverrides")) {
      for (const auto& name : c_.member(f_, "(top)", "graphicOverrides", T::array))
        if (!name.is_string()) c_.fail("graphicOverrides", "holds a name that is not text");
    }
    // Hotlinks and view settings are checked for their outer type and not for what they hold.
    c_.member(f_, "(top)", "hotlinks", T::array);
    c_.member(f_, "(top)", "viewSettings", T::object);
    const Json& window = c_.member(f_, "(top)", "window", T::object);
    // Both must name a database, so a fixture without databases cannot pass.
    for (const char* k : {"visible", "current"})
      if (!databases_.count(c_.member(window, "window", k, T::string).get<std::string>()))
        c_.fail(std::string("window.") + k, "names no database of the fixture");
    for (const auto& g : c_.member(f_, "(top)", "selection", T::array))
      if (!g.is_string() || !element_guids_.count(g.get<std::string>()))
        c_.fail("selection", "names an element the fixture does not hold");
    if (f_.contains("fillToolDefault")) c_.member(f_, "(top)", "fillToolDefault", T::number_integer);
  }

  // Not owned: the JSON passed to the constructor must outlive the checker. check_fixture meets
  // this by using a temporary that ends with the call.
  const Json& f_;
  const Checker c_;
  // Filled as run() proceeds, and complete for a kind once its step has returned.
  std::set<long long> storeys_, layers_;
  std::set<std::string> guids_, databases_, items_, element_guids_;
};

}  // namespace

void check_fixture(const Json& f, const std::string& file) { FixtureChecker(f, file).run(); }

// Opening, parsing and checking each throw SimulatorError with the path in front, so a caller gets
// either a checked fixture or one kind of error.
Json load_fixture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SimulatorError(path.string() + ": cannot be read. Give --fixture a project fixture file.");
  Json f;
  try {
    f = Json::parse(in);
  } catch (const Json::parse_error& e) {
    // Rewraps the parser's exception so that bad syntax follows the same file, entry, problem
    // pattern as the other faults.
    throw SimulatorError(path.string() + ": (top): is not JSON (" + e.what() + ")");
  }
  check_fixture(f, path.string());
  return f;
}

}  // namespace quembra::archicad_sim
