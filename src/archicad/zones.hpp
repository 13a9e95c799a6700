// The project's Zones (one per apartment in the projects served), layer names by
// index, zone categories and storey levels.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/element_reading.hpp"

namespace quembra::archicad {

inline constexpr std::size_t ZONE_BATCH = 300;  // zones a details request

// Layer name by the layer's attribute index.
using LayerNames = std::map<long long, std::string>;

class ArchicadZone {
 public:
  explicit ArchicadZone(std::string guid, std::string name = {}, std::string number = {},
                        std::optional<long long> storey_index = std::nullopt, std::vector<PlanPoint> outline = {},
                        int hole_count = 0, int arc_count = 0, std::optional<long long> layer_index = std::nullopt,
                        std::optional<std::string> category_guid = std::nullopt)
      : guid_(std::move(guid)),
        name_(std::move(name)),
        number_(std::move(number)),
        storey_index_(storey_index),
        outline_(std::move(outline)),
        hole_count_(hole_count),
        arc_count_(arc_count),
        layer_index_(layer_index),
        category_guid_(std::move(category_guid)) {}

  const std::string& guid() const { return guid_; }
  const std::string& name() const { return name_; }
  const std::string& number() const { return number_; }
  const std::optional<long long>& storey_index() const { return storey_index_; }
  // Corners in project metres, the closing repeat dropped.
  const std::vector<PlanPoint>& outline() const { return outline_; }
  int hole_count() const { return hole_count_; }
  int arc_count() const { return arc_count_; }
  // The layer's attribute index; 0 is a real layer.
  const std::optional<long long>& layer_index() const { return layer_index_; }
  const std::optional<std::string>& category_guid() const { return category_guid_; }

  // "{number} {name}" trimmed, or the GUID when both are empty. Not unique.
  std::string label() const;

 private:
  std::string guid_;
  std::string name_;
  std::string number_;
  std::optional<long long> storey_index_;
  std::vector<PlanPoint> outline_;
  int hole_count_;
  int arc_count_;
  std::optional<long long> layer_index_;
  std::optional<std::string> category_guid_;
};

// Every Zone, sorted by number, then name, then GUID, so listings are stable.
// A zone whose details row is an error is kept with its GUID alone.
std::vector<ArchicadZone> zones(ArchicadConnection& connection);

// The same map with each text that occurs more than once tagged
// " [" + the first 8 characters of its GUID + "]".
std::map<std::string, std::string> disambiguated(const std::map<std::string, std::string>& text_by_guid);

// Category name by upper-cased category GUID.
std::map<std::string, std::string> zone_categories(ArchicadConnection& connection);

// The level in project metres of the storey so named (whitespace collapsed, case folded).
double storey_level(ArchicadConnection& connection, std::string_view storey_name);

LayerNames layer_names(ArchicadConnection& connection);

// A layer name for printing: "(no layer reported)" without an index,
// "(unknown layer)" for an index without a name.
std::string layer_of(const std::optional<long long>& layer_index, const LayerNames& names);
std::string layer_of(const ArchicadZone& zone, const LayerNames& names);

// The name equals a wanted one once both are trimmed and case folded; inner
// blanks count.
bool layer_matches(std::string_view layer_name, const std::vector<std::string>& wanted);

}  // namespace quembra::archicad
