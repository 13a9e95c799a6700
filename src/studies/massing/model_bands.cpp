/*
 * Covers panel rectangles with a thin skin of Archicad walls coloured by band, replacing the skin
 * of the previous run. draw_model_bands runs the whole sequence: it settles the favorite, layer
 * and materials, removes the old walls, creates the new ones in batches and moves them onto the
 * skin layer. The building materials do double duty, giving the bands their colour and telling the
 * skin's walls from the building's, so they must exist before anything is cleared. If creating or
 * moving fails, the new walls are looked up by material and deleted again. fit_to_project computes
 * a plan transform from the export to the project, the kind of transform skin_wall applies to its
 * coordinates.
 */
#include "studies/massing/model_bands.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>

#include <fmt/format.h>

#include "archicad/answer_fields.hpp"
#include "archicad/databases.hpp"
#include "studies/drawing/drawing_layers.hpp"
#include "archicad/element_reading.hpp"
#include "archicad/errors.hpp"
#include "archicad/http_transport.hpp"
#include "archicad/ifc_ids.hpp"
#include "cli/naming.hpp"
#include "studies/drawing/plan_fit.hpp"
#include "archicad/zones.hpp"
#include "core/text.hpp"

namespace quembra::studies {

namespace {

// Rows of GetDetailsOfElements for the GUIDs, in batches; a batch answered
// without a list adds nothing. Element GUID to its row.
std::map<std::string, archicad::Json> details_of(archicad::ArchicadConnection& connection,
                                                 const std::vector<std::string>& guids) {
  std::map<std::string, archicad::Json> rows;
  // With batches of 250, 600 GUIDs go out as 250, 250 and 100; the std::min below cuts the last
  // one to what remains.
  for (std::size_t start = 0; start < guids.size(); start += SKIN_WALL_BATCH) {
    const std::span<const std::string> batch(guids.data() + start, std::min(SKIN_WALL_BATCH, guids.size() - start));
    const archicad::Json answer = connection.run_tapir("GetDetailsOfElements",
                                                       {{"elements", archicad::element_ids(batch)}});
    const archicad::Json* list = archicad::list_in(answer, "detailsOfElements");
    if (list == nullptr) continue;
    // Rows are matched to GUIDs by their position in the batch. An unreadable row is left out, so
    // a map smaller than the list of GUIDs tells the caller that details are missing.
    for (std::size_t i = 0; i < list->size() && i < batch.size(); ++i)
      if (archicad::readable_row((*list)[i])) rows.emplace(batch[i], (*list)[i]);
  }
  return rows;
}

// An absent or unreadable index gives nullopt, which compares unequal to any layer index.
std::optional<long long> layer_index_of_row(const archicad::Json& row) {
  return row.contains("layerIndex") ? archicad::whole_number(row["layerIndex"]) : std::nullopt;
}

std::vector<std::string> walls_listed(archicad::ArchicadConnection& connection) {
  return archicad::element_guids(connection.run_tapir("GetElementsByType", {{"elementType", "Wall"}}),
                                 "GetElementsByType");
}

// The answers are not examined here; delete_own lists the walls again to learn what really went.
void delete_guids(archicad::ArchicadConnection& connection, const std::vector<std::string>& guids) {
  for (std::size_t start = 0; start < guids.size(); start += SKIN_WALL_BATCH) {
    const std::span<const std::string> batch(guids.data() + start, std::min(SKIN_WALL_BATCH, guids.size() - start));
    connection.run_tapir("DeleteElements", {{"elements", archicad::element_ids(batch)}});
  }
}

// Anything without a readable GUID gives the empty string, which callers must not take for a
// match.
std::string material_guid(const archicad::Json& id) { return id.is_object() ? archicad::text_in(id, "guid") : ""; }

// One batch of walls, each made added to `made` also when the batch fails; a
// per-item error fails the batch with up to five messages.
void create_walls(archicad::ArchicadConnection& connection, const archicad::Json& walls,
                  std::vector<std::string>& made) {
  const archicad::Json answer = connection.run_tapir("CreateWalls", {{"wallsData", walls}});
  const archicad::Json* elements = archicad::list_in(answer, "elements");
  if (elements == nullptr) throw archicad::ArchicadError("CreateWalls returned no element list: " + answer.dump());
  // A set, so equal messages are shown once: 30 walls failing for one reason count as 30 failures
  // but print a single line.
  std::set<std::string> errors;
  int failed = 0;
  // The whole list is read before anything is thrown, so `made` also holds the walls that
  // succeeded beside failed ones.
  for (const archicad::Json& item : *elements) {
    if (archicad::holds_error(item)) {
      ++failed;
      errors.insert(archicad::error_message(item, "unknown error"));
    } else if (const std::string guid = archicad::guid_in(item, "elementId"); !guid.empty()) {
      made.push_back(guid);
    }
  }
  if (failed > 0) {
    std::string message = fmt::format("CreateWalls failed for {} of {} elements:", failed, walls.size());
    int shown = 0;
    for (const std::string& error : errors) {
      if (shown++ == 5) break;
      message += "\n  " + error;
    }
    throw archicad::ArchicadError(message);
  }
}

// Every new wall onto the skin layer, its source layers borrowed for the move.
// Walls that stay are deleted by GUID, so nothing of the office's is touched.
std::vector<std::string> move_onto(archicad::ArchicadConnection& connection, const std::vector<std::string>& walls,
                                   const archicad::LayerState& layer) {
  // The distinct layers the new walls stand on, leaving out the skin layer itself.
  std::vector<int> sources;
  for (const auto& [guid, row] : details_of(connection, walls)) {
    const auto index = layer_index_of_row(row);
    if (index && *index != layer.index() &&
        std::find(sources.begin(), sources.end(), static_cast<int>(*index)) == sources.end())
      sources.push_back(static_cast<int>(*index));
  }
  // No wall was found on another layer, so nothing is borrowed and no layer names are reported.
  if (sources.empty()) return {};
  std::vector<std::string> names;
  // The move runs inside borrowed so that the source layers are open to changes while it happens;
  // the names it hands over are kept for the report.
  borrowed(connection, sources, {}, [&](const std::vector<std::string>& shown) {
    names = shown;
    for (std::size_t start = 0; start < walls.size(); start += SKIN_WALL_BATCH) {
      archicad::Json batch = archicad::Json::array();
      for (std::size_t i = start; i < std::min(walls.size(), start + SKIN_WALL_BATCH); ++i)
        batch.push_back({{"elementId", {{"guid", walls[i]}}}, {"details", {{"layerIndex", layer.index()}}}});
      connection.run_tapir("SetDetailsOfElements", {{"elementsWithDetails", batch}});
    }
    // The move is judged by reading the walls back, not by the answer to the request.
    const auto rows = details_of(connection, walls);
    std::vector<std::string> stayed;
    for (const std::string& guid : walls) {
      const auto row = rows.find(guid);
      // A wall whose row or layer index cannot be read counts as not moved, so an unclear result
      // fails the run instead of passing as success.
      if (row == rows.end() || layer_index_of_row(row->second) != layer.index()) stayed.push_back(guid);
    }
    // The error below leaves through borrowed and reaches the catch in draw_model_bands, which
    // then withdraws the walls of this run.
    if (stayed.empty()) return;
    throw archicad::ArchicadError(
        fmt::format("{} of {} new elements would not move to layer {}. They are on a locked layer: unlock the Wall "
                    "tool's layer and run again.",
                    stayed.size(), walls.size(), layer.index()));
  });
  return names;
}

// The walls of this skin as the project holds them: every wall carrying one
// of the band materials, whatever layer it stands on, with those layers. Asked
// of the project rather than taken from an answer, so walls whose answer never
// came (a time-out, a stop, a dropped connection) are found as well.
struct OwnWalls {
  std::vector<std::string> guids;
  // Distinct layer indices, in the order the walls were met.
  std::vector<int> layers;
};

// Empty GUIDs are dropped because material_guid also gives an empty string for a wall whose
// material cannot be read. With one in the set, such a wall of the building would count as the
// skin's and be deleted.
std::set<std::string> material_guids(const std::vector<BandMaterial>& materials) {
  std::set<std::string> ours;
  for (const BandMaterial& material : materials)
    if (const std::string guid = material_guid(material.material_id); !guid.empty()) ours.insert(guid);
  return ours;
}

OwnWalls own_walls(archicad::ArchicadConnection& connection, const std::set<std::string>& materials) {
  const std::vector<std::string> walls = walls_listed(connection);
  const auto rows = details_of(connection, walls);
  // One row short is enough to refuse, before anything has been deleted. Equal sizes also mean
  // that each listed wall has its row, which the rows.at below relies on.
  if (rows.size() != walls.size())
    throw archicad::ArchicadError(fmt::format(
        "Asked for the details of {} walls and got {}. Without them the tool's own elements cannot be told from "
        "the building's, and deleting the wrong ones is not recoverable.",
        walls.size(), rows.size()));
  OwnWalls own;
  for (const std::string& guid : walls) {
    const archicad::Json& row = rows.at(guid);
    // The material sits in the nested "details" object, while the layer index is read from the row
    // itself.
    const archicad::Json* details = row.contains("details") && row["details"].is_object() ? &row["details"] : nullptr;
    if (details == nullptr || !details->contains("buildingMaterialId")) continue;
    if (!materials.contains(material_guid((*details)["buildingMaterialId"]))) continue;
    own.guids.push_back(guid);
    const auto index = layer_index_of_row(row);
    // A wall without a readable layer index is still listed for deletion; there is just no layer
    // to borrow for it.
    if (index && std::find(own.layers.begin(), own.layers.end(), static_cast<int>(*index)) == own.layers.end())
      own.layers.push_back(static_cast<int>(*index));
  }
  return own;
}

// Deletes the walls found, their layers and the skin layer borrowed so a hidden
// or locked one does not swallow the delete; how many are still standing.
std::size_t delete_own(archicad::ArchicadConnection& connection, const OwnWalls& own,
                       const archicad::LayerState& layer) {
  // Starts at the full count, so walls are taken as standing until the listing inside the callback
  // shows otherwise.
  std::size_t left = own.guids.size();
  borrowed(connection, own.layers, {layer.identifier()}, [&](const std::vector<std::string>&) {
    delete_guids(connection, own.guids);
    // Listed afresh after the delete, while the layers are still borrowed; a wall of ours that
    // appears in it has survived.
    const std::vector<std::string> after = walls_listed(connection);
    const std::set<std::string> standing(after.begin(), after.end());
    left = static_cast<std::size_t>(
        std::count_if(own.guids.begin(), own.guids.end(), [&](const std::string& g) { return standing.contains(g); }));
  });
  return left;
}

// After a failure, every wall of this skin goes again, found in the project by
// its band material: left on the Wall tool's layer, no rerun would see it. Says
// what became of them.
std::string withdrawn(archicad::ArchicadConnection& connection, const std::vector<BandMaterial>& materials,
                      const archicad::LayerState& layer) {
  const archicad::StopShield shield;  // a stop must not strand them either
  std::size_t found = 0, left = 0;
  try {
    const OwnWalls own = own_walls(connection, material_guids(materials));
    found = own.guids.size();
    // With nothing to withdraw the text is empty, and the error it is appended to reads as it did.
    if (found == 0) return "";
    left = delete_own(connection, own, layer);
  } catch (const archicad::ArchicadError& error) {
    // A failed lookup becomes a sentence instead of a second exception, so the error that stopped
    // the run stays the one reported.
    return fmt::format(
        " The walls this run made could not be looked for again ({}); any that stand carry the building "
        "materials named {}, and the next run of the skin deletes them wherever they are.",
        error.what(), core::quoted(cli::prefix() + " …"));
  }
  if (left == 0)
    return fmt::format(
        " The {} walls this run made have been found in the project by their band materials and deleted "
        "again, so nothing of this run is left loose in the model.",
        found);
  return fmt::format(
      " {} of the {} walls this run made could not be deleted again and are loose in the model. They carry the "
      "building materials named {}: the next run of the skin deletes them wherever they are, or select them by "
      "those in Find & Select and delete them.",
      left, found, core::quoted(cli::prefix() + " …"));
}

}  // namespace

double ModelBandReport::total_area_m2() const {
  double total = 0;
  for (const auto& [label, area] : areas_m2) total += area;
  return total;
}

std::string ModelBandReport::describe() const {
  std::string text = fmt::format("  {} elements on layer {} ({} from the previous run removed)", walls_drawn,
                                 layer.index(), walls_removed);
  const double total = total_area_m2();
  // Each band is shown with its share of the total: 30 m² of 120 is a quarter. A total of zero
  // gives shares of zero instead of a division by zero.
  for (const auto& [label, area] : areas_m2)
    text += fmt::format("\n    {:<9} {:9.2f} m²   {:>6}", label, area, core::percent(total > 0 ? area / total : 0, 2));
  text += fmt::format("\n    {:<9} {:9.2f} m²", "total", total);
  if (!borrowed_layers.empty()) text += "\n    unhidden and restored: " + core::join(borrowed_layers, ", ");
  return text;
}

// Pairs the export's spaces with the project's Zones by IFC id, takes one centre point from either
// side of a pair, and fits the plan transform that carries the first set onto the second. Spaces
// that cannot be paired are skipped, and the fit is refused if too few pairs remain or they
// disagree too much.
core::PlanTransform fit_to_project(archicad::ArchicadConnection& connection, const ingest::IfcModel& model) {
  std::vector<const ingest::IfcElement*> spaces;
  for (const auto& element : model.elements())
    if (element.ifc_class() == "IfcSpace" && element.bounds()) spaces.push_back(&element);
  if (spaces.empty())
    throw archicad::ArchicadError(
        "The export has no IfcSpace, so there is nothing to fit the project frame against. Include Zones in the IFC "
        "export filter, or the skin cannot be placed on the building.");
  std::vector<std::string> ids;
  for (const auto* space : spaces) ids.push_back(space->global_id());
  const auto found = elements_by_ifc_ids(connection, ids);
  std::map<std::string, const archicad::ArchicadZone*> by_guid;
  // Kept in a local variable because by_guid stores pointers into it; they are good only while
  // this vector lives unchanged.
  const std::vector<archicad::ArchicadZone> project_zones = zones(connection);
  for (const auto& zone : project_zones) by_guid[zone.guid()] = &zone;

  std::vector<core::Point2> source, target;
  // Grows in step with source and target, so a disagreement can be reported under the label of its
  // Zone.
  std::vector<std::string> keys;
  for (const auto* space : spaces) {
    const auto hit = found.find(space->global_id());
    // An id that leads to several elements is ambiguous, and a wrong pair would pull the whole fit
    // off, so only single hits are used.
    if (hit == found.end() || hit->second.size() != 1) continue;
    const auto zone = by_guid.find(hit->second.front());
    if (zone == by_guid.end()) continue;
    const auto& outline = zone->second->outline();
    if (outline.empty()) continue;
    std::vector<core::Point2> corners(outline.begin(), outline.end()), vertices;
    // Only x and y are kept, since the transform works in plan.
    for (const core::Point3& v : space->mesh().vertices()) vertices.push_back({v[0], v[1]});
    source.push_back(box_centre(vertices));
    target.push_back(box_centre(corners));
    keys.push_back(zone_label(*zone->second, space->global_id()));
  }
  // One pair would fix a shift but leave the rotation open; a second point settles the direction.
  if (source.size() < 2)
    throw archicad::ArchicadError(fmt::format(
        "Only {} Zone(s) could be paired between the export and the project, and fitting the frame needs two. "
        "Without it the skin would be built beside the building rather than on it.",
        source.size()));
  const core::PlanTransform fit = core::fit_plan_transform(source, target).with_keys(keys);
  // A fit can be computed for any set of pairs, so the residual is what shows whether the two
  // models describe the same building. Beyond the limit the skin would stand visibly off its
  // faces.
  if (fit.rmse_m() > MAX_FIT_RESIDUAL_M)
    throw archicad::ArchicadError(fmt::format(
        "The export and the project do not agree on where the building is: fitting {} "
        "Zones leaves {:.2f} m of residual, over the {} m limit. The export is probably "
        "not of this project's current state.\n{}",
        source.size(), fit.rmse_m(), core::general(MAX_FIT_RESIDUAL_M), fit.describe_disagreement(MAX_FIT_RESIDUAL_M)));
  return fit;
}

// Surfaces come first, because a building material refers to its surface by index and that index
// is known only once the surface exists. The result is in the order of the bands, and
// draw_model_bands picks materials from it by band number.
std::vector<BandMaterial> ensure_band_materials(archicad::ArchicadConnection& connection,
                                                const std::vector<BandStyle>& bands) {
  if (bands.empty()) return {};
  std::vector<std::string> names;
  archicad::Json surfaces = archicad::Json::array();
  for (const BandStyle& band : bands) {
    names.push_back(cli::named(band.label()));
    const Rgb& rgb = band.rgb();
    // Colour channels go from 0 to 255 down to 0 to 1, so 51 becomes 0.2. Specular reflection,
    // shine and transparency are zero, so neither highlights nor what lies behind alter the band's
    // colour.
    surfaces.push_back(
        {{"name", names.back()},
         {"materialType", "General"},
         {"surfaceColor", {{"red", rgb[0] / 255.0}, {"green", rgb[1] / 255.0}, {"blue", rgb[2] / 255.0}}},
         {"ambientReflection", SKIN_AMBIENT_PERCENT},
         {"diffuseReflection", SKIN_DIFFUSE_PERCENT},
         {"specularReflection", 0},
         {"transparency", 0},
         {"shine", 0}});
  }
  // Overwriting lets a rerun reuse the same names with the current colours instead of failing on
  // surfaces that already exist.
  connection.run_tapir("CreateSurfaces", {{"surfaceDataArray", surfaces}, {"overwriteExisting", true}});
  const archicad::Json listed = connection.run_tapir("GetAttributesByType", {{"attributeType", "Surface"}});
  const archicad::Json* attributes = archicad::list_in(listed, "attributes");
  if (attributes == nullptr)
    throw archicad::ArchicadError("GetAttributesByType returned no surface list: " + listed.dump());
  std::map<std::string, long long> index_of;
  for (const archicad::Json& attribute : *attributes) {
    const std::string name = archicad::text_in(attribute, "name");
    const auto index = attribute.contains("index") ? archicad::whole_number(attribute["index"]) : std::nullopt;
    // Only the names just sent are of interest, and the first entry listed under a name is the one
    // kept.
    if (index && std::find(names.begin(), names.end(), name) != names.end() && !index_of.contains(name))
      index_of[name] = *index;
  }
  // Checked before the materials are built, because index_of[...] below would quietly insert index
  // 0 for a name it does not hold.
  std::vector<std::string> missing;
  for (const std::string& name : names)
    if (!index_of.contains(name)) missing.push_back(name);
  if (!missing.empty())
    throw archicad::ArchicadError(
        "Created surfaces " + core::quoted_list(missing) +
        " but Archicad does not list them. Without an index the band colour cannot be attached to a "
        "building material.");

  archicad::Json materials = archicad::Json::array();
  for (std::size_t i = 0; i < bands.size(); ++i)
    materials.push_back({{"name", names[i]},
                         {"id", cli::prefix()},
                         {"cutSurfaceIndex", index_of[names[i]]},
                         {"cutFillPen", bands[i].fill_pen()},
                         {"cutFillBackgroundPen", bands[i].background_pen()}});
  const archicad::Json answer = connection.run_tapir(
      "CreateBuildingMaterials", {{"buildingMaterialDataArray", materials}, {"overwriteExisting", true}});
  const archicad::Json* ids = archicad::list_in(answer, "attributeIds");
  // The ids are assigned to bands by position, so a list of another length cannot be used at all.
  if (ids == nullptr || ids->size() != bands.size())
    throw archicad::ArchicadError("CreateBuildingMaterials returned " + answer.dump());
  std::vector<BandMaterial> out;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const archicad::Json& entry = (*ids)[i];
    if (archicad::holds_error(entry) || !entry.contains("attributeId"))
      throw archicad::ArchicadError("CreateBuildingMaterials returned " + answer.dump());
    // The id stays in the JSON form Archicad returned, ready to go into a wall request as it is.
    out.push_back({bands[i].label(), index_of[names[i]], entry["attributeId"]});
  }
  return out;
}

// The name must match exactly, including case and blanks. When the answer holds no list of
// favorites, the check passes without a verdict.
void require_wall_favorite(archicad::ArchicadConnection& connection, const std::string& name) {
  const archicad::Json answer = connection.run_tapir("GetFavoritesByType", {{"elementType", "Wall"}});
  const archicad::Json* favorites = archicad::list_in(answer, "favorites");
  if (favorites == nullptr) return;
  for (const archicad::Json& favorite : *favorites)
    if (favorite.is_string() && favorite.get<std::string>() == name) return;
  throw archicad::ArchicadError(
      "No Wall favorite named " + core::quoted(name) +
      ". Make one in Archicad from a wall whose surface override is switched off, name it " + core::quoted(name) +
      ", and the skin will take its colours from the band materials. Without it every band renders "
      "in whatever surface the Wall tool currently overrides with.");
}

// This changes the Wall tool's own defaults, and walls created afterwards pick the settings up
// from there. It therefore has to run before the first wall is created.
void apply_favorite_to_defaults(archicad::ArchicadConnection& connection, const std::string& name) {
  require_wall_favorite(connection, name);
  const archicad::Json answer = connection.run_tapir("ApplyFavoritesToElementDefaults",
                                                     {{"favorites", archicad::Json::array({name})}});
  // The request as a whole can succeed while a single favorite fails, so both an error entry and a
  // "success" of false are looked for.
  if (const archicad::Json* results = archicad::list_in(answer, "executionResults"))
    for (const archicad::Json& result : *results)
      if (archicad::holds_error(result) || (result.contains("success") && result["success"] == false))
        throw archicad::ArchicadError(
            "The Wall favorite " + core::quoted(name) +
            " could not be applied to the Wall tool: " + archicad::error_message(result, "no reason given"));
}

// Finds the old skin by the materials passed in, on whatever layer its walls stand, and returns
// how many were removed. The materials must be those of ensure_band_materials, since their GUIDs
// decide what is deleted.
int clear_model_bands(archicad::ArchicadConnection& connection, const archicad::LayerState& layer,
                      const std::vector<BandMaterial>& materials) {
  const OwnWalls own = own_walls(connection, material_guids(materials));
  if (own.guids.empty()) return 0;
  const std::size_t left = delete_own(connection, own, layer);
  // A single survivor stops the run, since new walls would be built in the same place as the old
  // ones.
  if (left > 0)
    throw archicad::ArchicadError(fmt::format(
        "Asked Archicad to delete {} elements from layer {} and {} are still there. The layer is probably locked; "
        "unlock it and run again, or the new skin will be drawn on top of the old one.",
        own.guids.size(), layer.index(), left));
  return static_cast<int>(own.guids.size());
}

// An upright panel becomes a wall along its lower edge. Any other panel becomes a very low, very
// thick wall lying flat, with height and thickness trading roles. Plan coordinates pass through
// the transform; heights are used as they are.
archicad::Json skin_wall(const core::PanelRectangle& rectangle, const core::PlanTransform& transform,
                         const archicad::Json& material_id, double thickness_m, double standoff_m) {
  const auto mapped = [&](double x, double y) {
    const core::Point2 p = transform.apply(core::Point2{x, y});
    return archicad::Json{{"x", p[0]}, {"y", p[1]}};
  };
  const auto& c = rectangle.corners;
  // With the reference line in the centre, the wall extends half its thickness to either side,
  // which both placements below count on.
  archicad::Json wall = {
      {"structureType", "Basic"}, {"buildingMaterialId", material_id}, {"referenceLineLocation", "Center"}};
  if (rectangle.is_upright()) {
    // The normal's plan part, so an upright face's skin stands level off it.
    const double nx = rectangle.normal[0], ny = rectangle.normal[1];
    const double length = std::hypot(nx, ny);
    // Half the thickness is added because the line runs through the middle of the wall: with 0.02
    // m thickness and 0.01 m standoff the push is 0.02 m, so the skin fills the space from 0.01 to
    // 0.03 m off the panel.
    const double push = standoff_m + thickness_m / 2;
    // The normal is scaled to unit length in plan, and a normal without a plan part gives no push
    // instead of a division by zero. The offset is added before mapping, so it turns with the
    // building.
    const double dx = length > 0 ? nx / length * push : 0, dy = length > 0 ? ny / length * push : 0;
    wall["begCoordinate"] = mapped(c[0][0] + dx, c[0][1] + dy);
    wall["endCoordinate"] = mapped(c[1][0] + dx, c[1][1] + dy);
    wall["zCoordinate"] = rectangle.base_z();
    wall["height"] = rectangle.height_m();
    wall["thickness"] = thickness_m;
  } else {
    // The line joins the midpoints of two opposite edges, 0 to 3 and 1 to 2, so the wall's
    // thickness spreads evenly over the panel from its middle.
    wall["begCoordinate"] = mapped((c[0][0] + c[3][0]) / 2, (c[0][1] + c[3][1]) / 2);
    wall["endCoordinate"] = mapped((c[1][0] + c[2][0]) / 2, (c[1][1] + c[2][1]) / 2);
    // Read from the first corner alone, so the piece is built level.
    const double level = c[0][2];
    // zCoordinate is the underside. For a panel at 3.00 m with 0.02 m thickness and 0.01 m
    // standoff, one facing up starts at 3.01; one facing down starts at 2.97, so its top ends at
    // 2.99, just below the panel.
    wall["zCoordinate"] = rectangle.normal[2] > 0 ? level + standoff_m : level - standoff_m - thickness_m;
    wall["height"] = thickness_m;
    // The panel's extent across the line becomes the wall's thickness, which is what lets a wall
    // cover a flat face.
    wall["thickness"] = rectangle.height_m();
  }
  return wall;
}

ModelBandReport draw_model_bands(archicad::ArchicadConnection& connection, const SkinRequest& request) {
  // Has to come first: the listing, deleting and creating of walls below are meant for the model,
  // not for a worksheet or another view that happens to be open.
  ensure_model_database(connection);
  bool per_wall_favorite = false;
  if (request.favorite) {
    // A Tapir that accepts a favorite per wall leaves the Wall tool's defaults alone; an older one
    // needs them changed beforehand. Either way a missing favorite is caught before the old skin
    // is removed.
    per_wall_favorite = connection.has_tapir_at_least(PER_ELEMENT_FAVORITE_TAPIR_VERSION);
    if (per_wall_favorite) require_wall_favorite(connection, *request.favorite);
    else apply_favorite_to_defaults(connection, *request.favorite);
  }
  const archicad::LayerState layer = ensure_layer(connection, request.layer_name);
  const std::vector<BandMaterial> materials = ensure_band_materials(connection, request.bands);
  // Needs the materials from the line above to recognise the old walls, and throws if any remain,
  // so nothing new is drawn over them.
  const int removed = clear_model_bands(connection, layer, materials);

  std::vector<std::pair<std::string, double>> areas;
  archicad::Json walls = archicad::Json::array();
  for (std::size_t b = 0; b < request.bands.size(); ++b) {
    double area = 0;
    // request.rectangles runs parallel to request.bands and needs an entry per band, an empty one
    // where a band has no panels; at() throws if it is shorter.
    for (const core::PanelRectangle& rectangle : request.rectangles.at(b)) {
      area += rectangle.area_m2;
      archicad::Json wall = skin_wall(rectangle, request.transform, materials[b].material_id, request.thickness_m,
                                      request.standoff_m);
      if (per_wall_favorite) wall["favoriteName"] = *request.favorite;
      walls.push_back(std::move(wall));
    }
    // A band without rectangles is still reported, with an area of 0.
    areas.emplace_back(request.bands[b].label(), area);
  }
  // Batches run across the bands, so n walls take ceil(n / 250) requests.
  std::vector<std::string> made;
  std::vector<std::string> borrowed_names;
  // From here on new walls may stand in the project, so any failure has to pass through withdrawn
  // before it leaves.
  try {
    for (std::size_t start = 0; start < walls.size(); start += SKIN_WALL_BATCH) {
      const auto last = std::min(walls.size(), start + SKIN_WALL_BATCH);
      const archicad::Json batch(walls.begin() + static_cast<std::ptrdiff_t>(start),
                                 walls.begin() + static_cast<std::ptrdiff_t>(last));
      create_walls(connection, batch, made);
    }
    // The walls are created on whatever layer Archicad gives them and reach the skin layer only
    // now, so a stop before this point would leave them scattered elsewhere.
    borrowed_names = move_onto(connection, made, layer);
  } catch (const archicad::ArchicadError& error) {
    // withdrawn searches the project by material instead of using `made`, which lacks the walls of
    // a batch whose answer was lost.
    throw archicad::ArchicadError(error.what() + withdrawn(connection, materials, layer));
  } catch (...) {
    // For other exceptions the walls are withdrawn just the same, but the account of it is dropped
    // and the exception goes on unchanged.
    withdrawn(connection, materials, layer);
    throw;
  }
  return ModelBandReport{.walls_drawn = static_cast<int>(made.size()),
                         .walls_removed = removed,
                         .layer = layer,
                         .areas_m2 = std::move(areas),
                         .borrowed_layers = std::move(borrowed_names)};
}

}  // namespace quembra::studies
