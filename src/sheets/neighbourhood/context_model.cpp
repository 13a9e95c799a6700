/*
 * Builds the surroundings of a site in Archicad: a terrain mesh, raised meshes for the street
 * blocks, and slabs for the neighbouring buildings. model_context runs the steps in a fixed order:
 * layers, contours and ground, datum, removal of the last run's elements, then terrain, blocks and
 * neighbours, and at last grouping and the report. The steps share one ground and one lazily read
 * placement, so their heights agree. Terrain and slabs go through the add-on first and through
 * Tapir when it cannot make them; blocks go through the add-on alone. A refused mesh becomes a
 * note, whereas a missing answer ends the run.
 */
#include "sheets/neighbourhood/context_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/ids.hpp"
#include "cli/naming.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"
#include "sheets/neighbourhood/context_slabs.hpp"
#include "sheets/neighbourhood/street_blocks.hpp"
#include "sheets/placement/datum_storey.hpp"
#include "sheets/placement/map_field.hpp"
#include "site/plane/contour_cut.hpp"
#include "site/bundles/json_fields.hpp"
#include "site/plane/plane.hpp"
#include "studies/drawing/drawing_layers.hpp"
#include "studies/drawing/element_creation.hpp"
#include "studies/drawing/unmarked_elements.hpp"

namespace quembra::sheets {

namespace {

archicad::Json point3(const Point2& p, double z) { return {{"x", p[0]}, {"y", p[1]}, {"z", z}}; }

// Heights go in relative to the datum storey, and project zero is the datum.
struct Placement {
  DatumStorey storey;
  double datum_m;
  // Takes a height as the contours give it. With a datum of 40 m and the datum storey at 0.5 m, a
  // ground level of 41.5 m goes in as 41.5 - 0.5 - 40 = 1.0 m.
  double relative(double absolute_m) const { return absolute_m - storey.level_m() - datum_m; }
};

archicad::Json element_ref(const std::string& guid) { return {{"elementId", archicad::guid_ref(guid)}}; }

// The outline is the map rectangle with its four corners set on the ground, and the level lines
// shape the surface between them. An error that leaves this function is turned into a note by
// make_terrain, except a missing answer, which goes on up.
void made_terrain(archicad::ArchicadConnection& connection, const site::SiteBundle& bundle, const Frame& frame,
                  const ContextGround& ground, const Placement& at, const archicad::LayerState& layer,
                  const site::MeshLines& lines) {
  const std::array<Point2, 4> corners = map_rectangle(bundle.extent, frame);
  archicad::Json outline = archicad::Json::array();
  // Follows both the corners and the level lines, since a valley inside the rectangle can lie
  // deeper than any corner. Starting at infinity lets the first corner set it.
  double lowest = std::numeric_limits<double>::infinity();
  for (const Point2& c : corners) {
    const double z = at.relative(ground.at(c));
    outline.push_back(point3(c, z));
    lowest = std::min(lowest, z);
  }
  archicad::Json level_lines = archicad::Json::array();
  for (const auto& [level, points] : lines.lines()) {
    if (points.size() < 2) continue;
    const double z = at.relative(level);
    archicad::Json line = archicad::Json::array();
    for (const Point2& p : points) line.push_back(point3(p, z));
    level_lines.push_back(line);
    lowest = std::min(lowest, z);
  }
  // The depth of the body's bottom below the mesh's own level, counted downward.
  const double skirt = SKIRT_M - lowest;
  try {
    const archicad::Json answer = connection.run_quembra("CreateMesh", {{"outline", outline},
                                                                        {"levelLines", level_lines},
                                                                        {"skirt", "solid"},
                                                                        {"skirtLevel", skirt},
                                                                        {"layerIndex", layer.index()},
                                                                        {"floorIndex", at.storey.index()},
                                                                        {"elementId", "SA TERRAIN"}});
    // An answer without a guid is treated as a failure. The throw lands in the catch just below,
    // where it is sorted like any other error.
    if (archicad::text_in(answer, "guid").empty())
      throw archicad::ArchicadError("CreateMesh answered " + archicad::answer_text(answer));
    return;
  } catch (const archicad::ArchicadError& error) {
    // Tapir is tried only when the add-on does not have the command; any other failure is passed
    // on, so that it is reported and not covered by a second attempt.
    if (!lacks_command(error)) throw;
  }
  // The mesh's own level is 0, so the outline, the lines and the skirt are all measured from the
  // datum storey, as in the add-on's call. Layer and element id are not part of this data and are
  // set once the mesh exists.
  archicad::Json mesh = {{"level", 0.0},
                         {"floorIndex", at.storey.index()},
                         {"polygonCoordinates", outline},
                         {"skirtType", "SolidBodyWithSkirt"},
                         {"skirtLevel", skirt},
                         {"ridges", "UserDefined"},
                         {"showLines", false}};
  // Tapir's schema wants at least one subline when the member is there.
  if (!level_lines.empty()) {
    archicad::Json sublines = archicad::Json::array();
    for (const archicad::Json& line : level_lines) sublines.push_back({{"coordinates", line}});
    mesh["sublines"] = sublines;
  }
  // Until it is moved and stamped nothing tells it from the office's meshes.
  studies::UnmarkedElements fresh(connection, "Mesh", "terrain mesh", "terrain meshes");
  fresh.run([&] {
    const archicad::Json made = studies::created_elements(
        connection.run_tapir("CreateMeshes", {{"meshesData", archicad::Json::array({mesh})}}), "CreateMeshes");
    studies::move_to_layer(connection, made, layer.index());
    // Ids are matched to elements by position, so the list is made as long as the answer.
    const std::vector<std::optional<std::string>> ids(made.size(), std::string("SA TERRAIN"));
    stamp_in_order(connection, made, ids);
  });
}

struct BlockMeshes {
  archicad::Json made = archicad::Json::array();
  // Refusals are counted, but only the first one's message is kept, as the example in the note.
  int refused = 0;
  std::string first_problem;
};

// Each block is sent by itself, so one refusal costs that block and the rest are still made. There
// is no second route through Tapir here.
BlockMeshes made_blocks(archicad::ArchicadConnection& connection, const std::vector<Ring>& blocks,
                        const ContextGround& ground, const Placement& at, const archicad::LayerState& layer) {
  BlockMeshes out;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    archicad::Json outline = archicad::Json::array();
    double lowest = std::numeric_limits<double>::infinity();
    for (const Point2& p : blocks[i]) {
      // The ground is read under each corner, so a block follows the slope, and the kerb is added
      // at every corner alike.
      const double z = at.relative(ground.at(p) + KERB_M);
      outline.push_back(point3(p, z));
      lowest = std::min(lowest, z);
    }
    std::string problem;
    try {
      // The skirt is worked out from this block's own lowest corner. The number in the id is the
      // block's place in the list, so a refused block leaves a gap in the numbering.
      const archicad::Json answer = connection.run_quembra("CreateMesh",
                                                           {{"outline", outline},
                                                            {"levelLines", archicad::Json::array()},
                                                            {"skirt", "solid"},
                                                            {"skirtLevel", SKIRT_M - lowest},
                                                            {"layerIndex", layer.index()},
                                                            {"floorIndex", at.storey.index()},
                                                            {"elementId", "SA BLOCK " + std::to_string(i + 1)}});
      const std::string guid = archicad::text_in(answer, "guid");
      // An answer that does not mention success passes as long as it carries a guid; one that says
      // false is a refusal even with a guid.
      if (answer.is_object() && archicad::flag_in(answer, "success", true) && !guid.empty()) {
        out.made.push_back(element_ref(guid));
        continue;
      }
      problem = archicad::answer_text(answer);
    } catch (const archicad::NoAnswerError&) {
      throw;  // not a refusal: Archicad may have made it
    } catch (const archicad::ArchicadError& error) {
      problem = error.what();
    }
    // The count is compared before it goes up, so the message is stored at the first refusal and
    // left alone afterwards.
    if (out.refused++ == 0) out.first_problem = problem;
  }
  return out;
}

std::string count_of(long long n) { return std::to_string(n); }

// The datum storey, read from Archicad only once a height is first placed.
class LazyPlacement {
 public:
  LazyPlacement(archicad::ArchicadConnection& connection, double datum_m)
      : connection_(connection), datum_m_(datum_m) {}
  // The first call asks Archicad and later calls return the same stored placement, so all parts
  // stand on one storey. If the read throws, nothing is stored and the next call asks again. The
  // reference is good for as long as this object lives.
  const Placement& operator()() {
    if (!placement_) placement_ = Placement{datum_storey(connection_), datum_m_};
    return *placement_;
  }

 private:
  archicad::ArchicadConnection& connection_;
  double datum_m_;
  std::optional<Placement> placement_;
};

// The layers of the parts asked for and the neighbours', made where missing,
// with the floor plan brought to the front first.
struct ModelLayers {
  // Set only for the parts asked for. model_context dereferences them under the same conditions,
  // so the two must change together.
  std::optional<archicad::LayerState> terrain, roads;
  // Made even when no neighbours are asked for, because the report names this layer in every case.
  archicad::LayerState buildings;
};

ModelLayers model_layers(archicad::ArchicadConnection& connection, const ContextParts& parts) {
  on_the_floor_plan(connection);
  std::optional<archicad::LayerState> terrain, roads;
  if (parts.terrain) terrain = studies::ensure_layer(connection, cli::terrain_layer());
  if (parts.blocks) roads = studies::ensure_layer(connection, cli::roads_layer());
  return {terrain, roads, studies::ensure_layer(connection, cli::buildings_layer())};
}

// Whether the terrain mesh was made, its level lines when it was, and the
// note on why it was not.
struct TerrainMade {
  bool made = false;
  std::optional<site::MeshLines> mesh;
  std::vector<std::string> notes;
};

TerrainMade make_terrain(archicad::ArchicadConnection& connection, const site::SiteBundle& bundle, const Frame& frame,
                         const std::vector<site::LevelLine>& contours, const ContextGround& ground, LazyPlacement& at,
                         const archicad::LayerState& layer) {
  TerrainMade out;
  // Leaving here, before the placement is asked for, spares a read of the datum storey. Without
  // this test the ground would read 0.0 everywhere and a flat mesh would be made.
  if (contours.empty()) {
    out.notes.emplace_back("no contours in the bundle; the terrain is not made.");
    return out;
  }
  try {
    // Asked for inside the try, so a failure to read the datum storey is also noted as a refused
    // terrain.
    const Placement& place = at();
    site::MeshLines lines = level_lines(bundle, frame, contours);
    made_terrain(connection, bundle, frame, ground, place, layer, lines);
    out.made = true;
    // Kept only after the mesh has been made, so a refused terrain leaves no level lines for the
    // report to describe.
    out.mesh = std::move(lines);
  } catch (const archicad::NoAnswerError&) {
    throw;  // not a refusal: Archicad may have made it
  } catch (const archicad::ArchicadError& error) {
    // The run goes on after this: blocks and neighbours take their heights from the ground
    // computed from the contours, not from the mesh in Archicad.
    out.notes.push_back(std::string("the terrain mesh was refused: ") + error.what());
  }
  return out;
}

// The kerbed meshes of the street blocks, when the bundle has lots to find
// them in, with notes on blocks drawn lot by lot and on refusals.
struct BlocksMade {
  BlockMeshes meshes;
  std::vector<std::string> notes;
};

BlocksMade make_street_blocks(archicad::ArchicadConnection& connection, const site::SiteBundle& bundle,
                              const Frame& frame, const ContextGround& ground, LazyPlacement& at,
                              const archicad::LayerState& layer) {
  BlocksMade out;
  // Without lots there are no blocks to find, so the result is empty and carries no note. The
  // neighbours then stand straight on the ground.
  if (site::member_or_null(bundle.all_lots, "features").empty()) return out;
  const StreetBlocks found = street_blocks(bundle.extent, bundle.site_lots, bundle.all_lots, frame);
  if (found.fell_back > 0)
    out.notes.push_back(count_of(found.fell_back) + " blocks would not dissolve and are drawn lot by lot.");
  // The placement is asked for only when there is a block to place.
  if (!found.rings.empty()) out.meshes = made_blocks(connection, found.rings, ground, at(), layer);
  if (out.meshes.refused > 0)
    out.notes.push_back(count_of(out.meshes.refused) + " block meshes were refused, e.g. " +
                        core::first_code_points(out.meshes.first_problem, 120));
  return out;
}

// The neighbours off the site as slabs standing on the ground, `lift_m` above
// it, each as tall as its storeys; with the counts of those whose storeys are
// assumed, those on the site and the footprints too broken to use.
struct NeighbourSlabs {
  std::vector<Slab> slabs;
  int assumed = 0, on_site = 0, unusable = 0;
};

// A footprint is projected and tidied first, and all later tests use the tidied outline. Its
// centre decides both whether it belongs to the site and which ground level the whole slab stands
// on, so a slab on a slope stays level.
NeighbourSlabs neighbour_slabs(const site::SiteBundle& bundle, const Frame& frame, const ContextGround& ground,
                               const PolygonControl& heights, LazyPlacement& at, double lift_m, double storey_m) {
  const std::vector<Ring> site_rings = projected_site(bundle, frame);
  NeighbourSlabs out;
  for (const site::Building& building : bundle.furniture.buildings()) {
    const Ring outline = slab_outline(frame.ring(building.ring()));
    // The area is taken without its sign, so the direction in which a footprint is drawn does not
    // matter.
    if (outline.size() < 3 || std::abs(site::ring_area(outline)) < LEAST_NEIGHBOUR_M2) {
      // Footprints that had fewer than 3 points to begin with are passed over without being
      // counted; the count covers those that were lost by tidying or are too small.
      if (building.ring().size() >= 3) ++out.unusable;
      continue;
    }
    const Point2 centre = site::ring_centroid(outline);
    // A building across the boundary counts as on the site when its centre lies inside, and it is
    // then left out whole.
    if (inside_any(centre, site_rings)) {
      ++out.on_site;
      continue;
    }
    // The control is looked up by the building's longitude and latitude, not by the projected
    // centre.
    const auto [storeys, guessed] = storeys_of(building.levels(), building.height_m(),
                                               heights.positive_at(building.lon(), building.lat()), storey_m);
    if (guessed) ++out.assumed;
    std::vector<Ring> holes;
    for (const Ring& hole : building.holes()) {
      Ring tidy = slab_outline(frame.ring(hole));
      // A courtyard below the least area is left out of the list, so the slab is solid there.
      if (tidy.size() >= 3 && std::abs(site::ring_area(tidy)) >= LEAST_HOLE_M2) holes.push_back(std::move(tidy));
    }
    // With ground at 43.2 m, a lift of 0.15 m, a datum of 40 m and the datum storey at 0, the
    // level is 3.35 m. Two storeys of 3.1 m make the slab 6.2 m tall.
    out.slabs.emplace_back(outline, std::move(holes), at().relative(ground.at(centre) + lift_m), storeys * storey_m,
                           "SA NEIGHBOUR " + std::to_string(storeys) + " STOREY (" + (guessed ? "ASSUMED" : "OSM") +
                               ")");
  }
  return out;
}

// The slabs made through the add-on, else through Tapir and then moved to
// their layer and stamped; notes on those left on the tool's layer.
std::optional<Created> create_neighbour_slabs(archicad::ArchicadConnection& connection, std::span<const Slab> slabs,
                                              const archicad::LayerState& layer, int floor,
                                              std::vector<std::string>& notes) {
  // An empty result means the add-on did not take the slabs on, and only then are they sent
  // through Tapir. The add-on is given the layer with the request, so its slabs need no move
  // afterwards.
  std::optional<Created> created = create_slabs(send_through_the_addon(connection, layer.index(), floor), slabs);
  if (created) return created;
  // Until they are moved and stamped nothing tells them from the office's slabs.
  studies::UnmarkedElements fresh(connection, "Slab", "neighbour slab", "neighbour slabs");
  return fresh.run([&] {
    std::optional<Created> tapir = create_slabs(send_through_tapir(connection, floor), slabs);
    const archicad::Json made = tapir->elements();
    // Gives the number actually moved. A shortfall is noted and does not stop the run, and all the
    // slabs are stamped whether they moved or not.
    const int moved = studies::move_to_layer(connection, made, layer.index());
    if (moved < static_cast<int>(made.size()))
      notes.push_back(count_of(static_cast<long long>(made.size()) - moved) +
                      " slabs stayed on the Slab tool's default layer.");
    std::vector<std::optional<std::string>> ids;
    // The ids are collected in the order the slabs were made, since stamping pairs them with the
    // elements by position.
    for (const auto& [element, id] : tapir->made) ids.emplace_back(id);
    stamp_in_order(connection, made, ids);
    return tapir;
  });
}

// The neighbouring buildings stood as slabs: the elements made, the counts
// and the notes the report gives.
struct NeighboursMade {
  archicad::Json elements = archicad::Json::array();
  int assumed = 0, on_site = 0;
  std::vector<std::string> notes;
};

NeighboursMade stand_neighbours(archicad::ArchicadConnection& connection, const site::SiteBundle& bundle,
                                const Frame& frame, const ContextGround& ground, const PolygonControl& heights,
                                LazyPlacement& at, double lift_m, double storey_m, const archicad::LayerState& layer) {
  const NeighbourSlabs found = neighbour_slabs(bundle, frame, ground, heights, at, lift_m, storey_m);
  NeighboursMade out;
  out.assumed = found.assumed;
  out.on_site = found.on_site;
  if (found.unusable > 0)
    out.notes.push_back(count_of(found.unusable) +
                        " footprints were too small or too broken to stand up after tidying.");
  // With nothing to stand up no request is sent, but the counts and the note on unusable
  // footprints are still returned.
  if (found.slabs.empty()) return out;
  // The floor has to be the storey the slab levels were measured from, so both come from the same
  // placement.
  const std::optional<Created> created = create_neighbour_slabs(connection, found.slabs, layer, at().storey.index(),
                                                                out.notes);
  for (std::string& note : created->describe()) out.notes.push_back(std::move(note));
  out.elements = created->elements();
  return out;
}

}  // namespace

std::optional<std::string> datum_note(double datum_m) {
  // A datum of 0 shifts no height, so there is nothing to tell.
  if (datum_m == 0.0) return std::nullopt;
  return "placed against a datum of " + core::grouped(datum_m, 2) + " m.";
}

std::string ContextModelReport::describe() const {
  std::string terrain = "  terrain:";
  if (!terrain_) {
    terrain += " not made";
  } else {
    terrain += " one mesh from " + count_of(contours_) + " contours";
    if (!contour_source_.empty()) terrain += " (" + contour_source_ + ")";
    if (!terrain_layer_.empty()) terrain += " on " + core::quoted(terrain_layer_);
    if (mesh_ && !mesh_->lines().empty()) terrain += " -- " + mesh_->describe();
  }
  // KERB_M is turned into whole millimetres by rounding, 0.15 giving 150, so a product slightly
  // under 150 is not cut to 149.
  std::string blocks = "  blocks: " + count_of(blocks_) + " meshes " + count_of(std::lround(KERB_M * 1000.0)) +
                       " mm above the ground";
  if (!roads_layer_.empty()) blocks += " on " + core::quoted(roads_layer_);
  blocks += "; the roads are the terrain between them";
  std::string out = terrain + "\n" + blocks + "\n  neighbours: " + count_of(buildings_) + " slabs on " +
                    core::quoted(layer_) + ", " + count_of(assumed_) + " with assumed storeys, " + count_of(on_site_) +
                    " footprints on the site left out";
  for (const std::string& note : notes_) out += "\n    " + note;
  return out;
}

ContextModelReport model_context(archicad::ArchicadConnection& connection, const site::SiteBundle& bundle,
                                 const Frame& frame, ContextParts parts, double storey_m, std::optional<double> datum_m,
                                 const archicad::Say& say) {
  const ModelLayers layers = model_layers(connection, parts);
  const std::vector<site::LevelLine> contours = projected_contours(bundle, frame);
  // The ground gets a copy of the contours, because the terrain step and the report's count still
  // need the list.
  const ContextGround ground(contours, contour_interval(bundle, contours));
  // A given datum of 0.0 is used as it stands; the project is asked only when none was given.
  const double datum = datum_m ? *datum_m : project_datum(connection);
  const PolygonControl heights(bundle.height_of_building, "MAX_B_H", true);
  std::vector<std::string> notes;
  if (auto note = datum_note(datum)) notes.push_back(*note);
  // Has to run before the makers, as run after them it could take away what they had just made.
  const int removed = clear_previous(connection, OWN_IDS);
  if (removed > 0) notes.push_back(count_of(removed) + " slabs and meshes from the last run removed first.");

  LazyPlacement at(connection, datum);
  TerrainMade terrain;
  if (parts.terrain) terrain = make_terrain(connection, bundle, frame, contours, ground, at, *layers.terrain);
  BlocksMade blocks;
  if (parts.blocks) blocks = make_street_blocks(connection, bundle, frame, ground, at, *layers.roads);
  // The neighbours stand on the kerb only where there is one.
  const double lift = blocks.meshes.made.empty() ? 0.0 : KERB_M;
  NeighboursMade neighbours;
  if (parts.buildings)
    neighbours = stand_neighbours(connection, bundle, frame, ground, heights, at, lift, storey_m, layers.buildings);
  // Notes are joined in the order of the steps, after those on the datum and the removal.
  for (auto* step_notes : {&terrain.notes, &blocks.notes, &neighbours.notes})
    for (std::string& note : *step_notes) notes.push_back(std::move(note));

  // The element lists are copied here because their sizes are still needed for the printed line
  // and the report. The terrain is a single mesh and is not grouped.
  const std::vector<std::pair<archicad::Json, std::string>> sets = {{blocks.meshes.made, "street blocks"},
                                                                    {neighbours.elements, "neighbouring buildings"}};
  for (std::string& note : grouped(connection, sets)) notes.push_back(std::move(note));
  // The callback may be empty, and calling an empty std::function would throw.
  if (say)
    say("  " + count_of(static_cast<long long>(neighbours.elements.size())) + " neighbours as slabs, " +
        count_of(neighbours.assumed) + " with assumed storeys");
  const auto legend = site::described(bundle.contours);
  // The names of layers that were not asked for go in as empty texts, which describe() takes as a
  // sign to leave them out.
  return ContextModelReport(
      terrain.made, static_cast<int>(contours.size()), static_cast<int>(blocks.meshes.made.size()),
      static_cast<int>(neighbours.elements.size()), neighbours.assumed, neighbours.on_site, layers.buildings.name(),
      std::move(notes), std::move(terrain.mesh), legend ? legend->legend : std::string{},
      layers.terrain ? layers.terrain->name() : std::string{}, layers.roads ? layers.roads->name() : std::string{});
}

}  // namespace quembra::sheets
