// Pictures the add-on places: each item carries its whole file as Base64 and
// becomes a Picture (PlaceFigures) or a Drawing (PlaceDrawings) element.
#include "io/base64.hpp"
#include "project.hpp"
#include "project_support.hpp"

namespace quembra::archicad_sim {

Json Project::place_pictures(const Json& p, const char* list, const char* type) {
  const Json& items = list_in(p, list);
  check_create_cap(items.size());
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto bytes = io::base64_decode(items[i].value("data", ""));
    if (!bytes || bytes->empty())
      throw CommandRefusal{BAD_PARAMETERS, "Picture " + std::to_string(i) + " carries no Base64 picture data."};
    sizes.push_back(bytes->size());
  }
  Json ids = Json::array();
  for (std::size_t i = 0; i < items.size(); ++i) {
    Json kept = items[i];
    kept.erase("data");
    kept["bytes"] = sizes[i];
    const Json ref = store_element(type, kept, items[i].value("layerIndex", 1LL));
    if (Json* e = element(guid_in(ref, "elementId"))) (*e)["name"] = items[i].value("name", "");
    ids.push_back({{"guid", guid_in(ref, "elementId")}});
  }
  return {{"elements", ids}};
}

}  // namespace quembra::archicad_sim
