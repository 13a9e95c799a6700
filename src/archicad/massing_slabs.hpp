// Massing slabs, one per floor, read with their outlines, holes and arcs in
// project metres and turned into the area schedule's floors. Areas come from
// the polygons, never from Archicad's properties, which arrive as display text
// in the project's units and language.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"
#include "core/plan_area.hpp"
#include "rules/area_yield.hpp"

namespace quembra::archicad {

// Element IDs of the tool's own slabs (context neighbours, future context).
inline constexpr std::string_view OWN_ID_PREFIX = "SA ";
inline constexpr std::size_t MASSING_SLAB_BATCH = 300;

using core::plan_area::Ring;

class MassingSlab {
 public:
  MassingSlab(std::string guid, std::string element_id, std::string layer, std::string storey, double level_m,
              Ring outline, std::vector<Ring> holes = {})
      : guid_(std::move(guid)),
        element_id_(std::move(element_id)),
        layer_(std::move(layer)),
        storey_(std::move(storey)),
        level_m_(level_m),
        outline_(std::move(outline)),
        holes_(std::move(holes)) {}
  const std::string& guid() const { return guid_; }
  const std::string& element_id() const { return element_id_; }
  // "layer {index}" for an index without a name; empty when none was reported.
  const std::string& layer() const { return layer_; }
  // "Storey {index}" when the storeys would not read; empty without a floor index.
  const std::string& storey() const { return storey_; }
  double level_m() const { return level_m_; }
  const Ring& outline() const { return outline_; }
  const std::vector<Ring>& holes() const { return holes_; }
  // The outline's area less its holes', arcs counted, never below 0.
  double area_m2() const;

 private:
  std::string guid_;
  std::string element_id_;
  std::string layer_;
  std::string storey_;
  double level_m_;
  Ring outline_;
  std::vector<Ring> holes_;
};

class SlabReading {
 public:
  explicit SlabReading(std::vector<MassingSlab> slabs, std::vector<std::string> filters = {}, int own = 0,
                       std::vector<std::string> unreadable = {})
      : slabs_(std::move(slabs)), filters_(std::move(filters)), own_(own), unreadable_(std::move(unreadable)) {}
  const std::vector<MassingSlab>& slabs() const { return slabs_; }  // in Archicad's element order
  const std::vector<std::string>& filters() const { return filters_; }
  int own() const { return own_; }
  const std::vector<std::string>& unreadable() const { return unreadable_; }  // GUIDs

 private:
  std::vector<MassingSlab> slabs_;
  std::vector<std::string> filters_;
  int own_;
  std::vector<std::string> unreadable_;
};

struct LayerUse {
  rules::Use use;
  int slabs;
  double area_m2;
};

class Assignment {
 public:
  Assignment(std::vector<rules::Floor> floors, std::vector<std::pair<std::string, LayerUse>> by_layer,
             std::vector<std::pair<std::string, int>> passed_over, std::vector<std::string> missing)
      : floors_(std::move(floors)),
        by_layer_(std::move(by_layer)),
        passed_over_(std::move(passed_over)),
        missing_(std::move(missing)) {}
  const std::vector<rules::Floor>& floors() const { return floors_; }
  // Per counted layer, in first-appearance order.
  const std::vector<std::pair<std::string, LayerUse>>& by_layer() const { return by_layer_; }
  // Slab counts of layers named for neither use.
  const std::vector<std::pair<std::string, int>>& passed_over() const { return passed_over_; }
  // Names given for a use that no slab's layer matched.
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  std::vector<rules::Floor> floors_;
  std::vector<std::pair<std::string, LayerUse>> by_layer_;
  std::vector<std::pair<std::string, int>> passed_over_;
  std::vector<std::string> missing_;
};

// A ring from a polygon as Tapir reports one, or nothing when it is not a ring.
std::optional<Ring> ring_from(const Json& points, const Json& arcs);

SlabReading read_slabs(ArchicadConnection& connection, bool renovation = false, bool shown_layers_only = false);

// Throws std::invalid_argument when a layer is named for both uses.
Assignment floors_from(const std::vector<MassingSlab>& slabs, const std::vector<std::string>& residential = {},
                       const std::vector<std::string>& non_residential = {});

}  // namespace quembra::archicad
