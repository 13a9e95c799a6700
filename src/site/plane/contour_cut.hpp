// The register of contour sources, and the plain measures that choose among
// them: which councils' boxes an extent touches, how much of a window a set of
// lines or an area covers, lines cut at an area's boundary, and the legend of a
// mix of sources.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site/plane/frames.hpp"
#include "site/services/nsw_layers.hpp"
#include "site/bundles/records.hpp"
#include "site/http/service_settings.hpp"

namespace quembra::site {

// West, south, east, north in degrees.
using LonLatBox = std::array<double, 4>;

// A service root from the settings.
using ServiceRoot = std::string (*)(const ServiceSettings& settings);

class ContourSource {
 public:
  constexpr ContourSource(std::string_view slug, std::string_view name, std::string_view legend, ServiceRoot root,
                          int layer_number, std::string_view field, double interval_m, std::optional<LonLatBox> bbox,
                          std::optional<std::string_view> lga)
      : slug_(slug),
        name_(name),
        legend_(legend),
        root_(root),
        layer_number_(layer_number),
        field_(field),
        interval_m_(interval_m),
        bbox_(bbox),
        lga_(lga) {}
  // The publisher's slug.
  constexpr std::string_view slug() const { return slug_; }
  // For the log.
  constexpr std::string_view name() const { return name_; }
  // For the sheet's legend.
  constexpr std::string_view legend() const { return legend_; }
  // The layer's address under the settings' service root.
  std::string layer(const ServiceSettings& settings) const;
  // The attribute holding the level.
  constexpr std::string_view field() const { return field_; }
  constexpr double interval_m() const { return interval_m_; }
  constexpr const std::optional<LonLatBox>& bbox() const { return bbox_; }
  // The local government area the data end at, as the register spells it.
  constexpr const std::optional<std::string_view>& lga() const { return lga_; }

 private:
  std::string_view slug_;
  std::string_view name_;
  std::string_view legend_;
  ServiceRoot root_;
  int layer_number_;
  std::string_view field_;
  double interval_m_;
  std::optional<LonLatBox> bbox_;
  std::optional<std::string_view> lga_;
};

// The council's contour service on its ArcGIS Online organisation.
std::string terrain_contours(const ServiceSettings& settings);

inline constexpr ContourSource STATE_CONTOURS{SPATIAL,
                                              "NSW Spatial Services 2 m contours",
                                              "NSW SPATIAL SERVICES",
                                              &elevation,
                                              2,
                                              "elevation",
                                              2.0,
                                              std::nullopt,
                                              std::nullopt};

inline constexpr std::array<ContourSource, 1> COUNCIL_CONTOURS = {{
    {CITY_OF_SYDNEY, "City of Sydney 1 m contours, 2020 aerial survey", "CITY OF SYDNEY 2020 SURVEY", &terrain_contours,
     0, "Contour", 1.0, LonLatBox{151.17, -33.93, 151.24, -33.85}, "SYDNEY"},
}};

// The least share of a sheet a council's set must cover.
inline constexpr double COVERAGE = 0.85;
// The model asks the council's server to thin its lines to this.
inline constexpr double MODEL_GENERALISE_M = 0.1;
// One metre taken as a degree's 1 / 111,320.
inline constexpr double DEGREES_PER_METRE = 1.0 / 111320.0;
// Lines are densified to this before they are cut, in degrees.
inline constexpr double DENSIFY_DEGREES = 5.0 * DEGREES_PER_METRE;

// The extent's longitude and latitude box as west, south, east, north.
LonLatBox lonlat_box(const Extent& extent);

// Whether two boxes overlap or touch at an edge.
bool boxes_touch(const LonLatBox& a, const LonLatBox& b);

// The council entries whose box the extent's box touches (edges touching
// count), in register order.
std::vector<ContourSource> councils_for(const Extent& extent);

// The share (0 to 1) of the extent covered by the lines' bounding box. Sparse
// lines on flat ground still cover; the measure catches a set ending short of
// the sheet's edge.
double coverage(std::span<const Contour> lines, const Extent& extent);

// The share (0 to 1) of the extent within the rings; a hole takes its area off.
double share_inside(std::span<const Ring> rings, const Extent& extent);

// The parts of the lines inside the rings (or outside them), and inside the box
// when given, each ending on the boundary where it crosses it.
std::vector<Contour> cut(std::span<const Contour> lines, std::span<const Ring> rings, bool keep_inside,
                         const std::optional<LonLatBox>& box = std::nullopt);

struct ContourLegend {
  double interval_m;               // the finest of the sources'
  std::string legend;              // their legends joined by " / "
  std::vector<std::string> slugs;  // in the order they first appear
  friend bool operator==(const ContourLegend&, const ContourLegend&) = default;
};

// None when there are no lines. A slug the register does not hold stands for
// the state's entry.
std::optional<ContourLegend> described(std::span<const Contour> lines);

}  // namespace quembra::site
