// The neighbourhood of the site stood in the project for a shadow study: one
// terrain mesh from the contours, a kerbed mesh per street block with the roads
// as the terrain between them, and a slab per neighbouring building as tall as
// its storeys, each on its layer of the office's site context group. A rerun
// deletes the previous run's elements by their IDs first.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/report_line.hpp"
#include "sheets/neighbourhood/context_ground.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/bundles/bundles.hpp"
#include "site/plane/mesh_lines.hpp"

namespace quembra::sheets {

inline constexpr double LEAST_NEIGHBOUR_M2 = 4.0;
inline constexpr double LEAST_HOLE_M2 = 1.0;

class ContextModelReport {
 public:
  ContextModelReport(bool terrain, int contours, int blocks, int buildings, int assumed, int on_site, std::string layer,
                     std::vector<std::string> notes = {}, std::optional<site::MeshLines> mesh = std::nullopt,
                     std::string contour_source = {}, std::string terrain_layer = {}, std::string roads_layer = {})
      : terrain_(terrain),
        contours_(contours),
        blocks_(blocks),
        buildings_(buildings),
        assumed_(assumed),
        on_site_(on_site),
        layer_(std::move(layer)),
        notes_(std::move(notes)),
        mesh_(std::move(mesh)),
        contour_source_(std::move(contour_source)),
        terrain_layer_(std::move(terrain_layer)),
        roads_layer_(std::move(roads_layer)) {}
  bool terrain() const { return terrain_; }
  int contours() const { return contours_; }
  int blocks() const { return blocks_; }
  int buildings() const { return buildings_; }
  int assumed() const { return assumed_; }
  int on_site() const { return on_site_; }
  const std::string& layer() const { return layer_; }
  const std::vector<std::string>& notes() const { return notes_; }
  const std::optional<site::MeshLines>& mesh() const { return mesh_; }
  const std::string& contour_source() const { return contour_source_; }
  const std::string& terrain_layer() const { return terrain_layer_; }
  const std::string& roads_layer() const { return roads_layer_; }
  std::string describe() const;

 private:
  bool terrain_;
  int contours_;
  int blocks_;
  int buildings_;
  int assumed_;
  int on_site_;
  std::string layer_;
  std::vector<std::string> notes_;
  std::optional<site::MeshLines> mesh_;
  std::string contour_source_;
  std::string terrain_layer_;
  std::string roads_layer_;
};

struct ContextParts {
  bool terrain = true;
  bool buildings = true;
  bool blocks = true;
};

// `datum_m` none: the project's own datum. Archicad failures outside the
// terrain, the blocks, the slabs and the grouping leave as ArchicadError.
ContextModelReport model_context(archicad::ArchicadConnection& connection, const site::SiteBundle& bundle,
                                 const Frame& frame, ContextParts parts = {}, double storey_m = STOREY_M,
                                 std::optional<double> datum_m = std::nullopt, const archicad::Say& say = {});

// "placed against a datum of {datum} m.", for a datum other than 0.
std::optional<std::string> datum_note(double datum_m);

}  // namespace quembra::sheets
