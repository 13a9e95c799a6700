// Walls as Tapir makes them: on the Wall tool's layer whatever its state, from
// a favourite per wall only from Tapir 1.5.8, and the tool's defaults set from
// a favourite.
#include <cstdio>

#include "project.hpp"
#include "project_support.hpp"

namespace quembra::archicad_sim {

namespace {

// Of one element type, or of any when `type` is empty.
bool has_favorite(const Json& fixture, const std::string& name, const std::string& type) {
  // A fixture without the table has no favourites. The test must come first, since indexing a
  // const Json by an absent key is undefined.
  if (!fixture.contains("favorites")) return false;
  for (const auto& [kind, names] : fixture["favorites"].items()) {
    if (!type.empty() && kind != type) continue;
    for (const auto& known : names)
      if (known == name) return true;
  }
  return false;
}

}  // namespace

// Compares the parts as numbers, the first that differs deciding: 1.10.0 passes for 1.5.8 because
// 10 > 5, where a comparison of text would fail it.
bool Project::tapir_at_least(int major, int minor, int patch) const {
  // Parts that sscanf can't read stay 0, so "1.5" counts as 1.5.0.
  int a = 0, b = 0, c = 0;
  std::sscanf(version().c_str(), "%d.%d.%d", &a, &b, &c);
  if (a != major) return a > major;
  if (b != minor) return b > minor;
  return c >= patch;
}

// Gives one entry per requested wall, in request order: a refused wall leaves an error in its
// place and the rest are still made.
Json Project::create_walls(const Json& p) {
  const Json& items = list_in(p, "wallsData");
  check_create_cap(items.size());
  const long long layer = f_.value("wallToolLayer", 1LL);
  Json ids = Json::array();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Json& item = items[i];
    // Keyed by the wall's position in the request, and tested before the item's own content is
    // looked at.
    if (item_errors_.count(i)) {
      ids.push_back(error_item(COMMAND_FAILED, "Failed to create wall " + std::to_string(i) + "."));
      continue;
    }
    if (item.contains("favoriteName")) {
      const std::string name = item["favoriteName"].get<std::string>();
      if (!tapir_at_least(1, 5, 8)) {
        ids.push_back(error_item(BAD_PARAMETERS, "favoriteName is not taken by this Tapir version."));
        continue;
      }
      if (!has_favorite(f_, name, "Wall") || favorite_missing_) {
        ids.push_back(error_item(COMMAND_FAILED, "There is no favorite named " + name + "."));
        continue;
      }
    }
    // A copy, because the request is const and the default thickness may have to be written in.
    Json wall = item;
    if (!wall.contains("thickness") && f_.contains("wallDefaults"))
      wall["thickness"] = f_["wallDefaults"].value("thickness", 0.3);
    ids.push_back(store_element("Wall-tool", wall, layer));
  }
  return {{"elements", ids}};
}

// A favourite of any element type succeeds, but only one of the Wall type changes the fixture.
Json Project::apply_favorites(const Json& p) {
  Json results = Json::array();
  for (const auto& name : list_in(p, "favorites")) {
    const std::string wanted = name.get<std::string>();
    if (!has_favorite(f_, wanted, "") || favorite_missing_) {
      results.push_back(failed(COMMAND_FAILED, "There is no favorite named " + wanted + "."));
      continue;
    }
    // Creates "wallDefaults" if it is absent; from then on create_walls gives a wall without a
    // thickness the default's, or 0.3 if none is set there.
    if (has_favorite(f_, wanted, "Wall")) f_["wallDefaults"]["favorite"] = wanted;
    results.push_back(ok());
  }
  return {{"executionResults", results}};
}

}  // namespace quembra::archicad_sim
