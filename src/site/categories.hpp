// The office's legend categories, their palette, and the rules that map raw
// register data onto them: zoning gives the base colours, named institutions
// take their function's colour and carry their name, and streets are labelled
// the way the office's hand-curated sheets label them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quembra::site {

class Category {
 public:
  constexpr Category(std::string_view id, std::string_view label, std::string_view fill,
                     std::optional<std::string_view> stroke = std::nullopt)
      : id_(id), label_(label), fill_(fill), stroke_(stroke) {}
  constexpr std::string_view id() const { return id_; }
  // The legend's text.
  constexpr std::string_view label() const { return label_; }
  // "#rrggbb".
  constexpr std::string_view fill() const { return fill_; }
  // Nothing: the fill's colour serves as the contour.
  constexpr const std::optional<std::string_view>& stroke() const { return stroke_; }
  friend constexpr bool operator==(const Category&, const Category&) = default;

 private:
  std::string_view id_;
  std::string_view label_;
  std::string_view fill_;
  std::optional<std::string_view> stroke_;
};

// In legend order.
inline constexpr std::array<Category, 18> CATEGORIES = {{
    {"site", "SITE", "#e8402a"},
    {"medical", "MEDICAL", "#f27ba9", "#e5237e"},
    {"education", "EDUCATION", "#93b7f2", "#2e6be6"},
    {"childCare", "CHILD CARE / AGED CARE", "#f4f8ff", "#2e6be6"},
    {"mixedUse", "MIXED USE CLUSTER RESIDENTIAL/COMMERCIAL", "#e957c9"},
    {"retail", "ACTIVE RETAIL", "#e4d3f0"},
    {"openSpace", "OPEN SPACE", "#e6f0d8"},
    {"community", "COMMUNITY HUB", "#e0f2eb", "#a5c3d8"},
    {"r2", "R2 LOW DENSITY RESIDENTIAL", "#fce9e8"},
    {"r3", "R3 MEDIUM DENSITY RESIDENTIAL", "#f7c1bd"},
    {"r4", "R4 HIGH DENSITY RESIDENTIAL", "#f29e97"},
    {"localCentre", "LOCAL CENTRE", "#f0b3c8"},
    {"commercial", "COMMERCIAL CENTRE", "#d9c2ee"},
    {"industrial", "GENERAL INDUSTRIAL", "#c9a8ec"},
    {"infrastructure", "INFRASTRUCTURE FACILITY", "#f0e2e6", "#ef8b1d"},
    {"water", "WATERWAY", "#bcdcf0"},
    {"railway", "RAILWAY TRACKS", "#f3c488", "#ef8b1d"},
    {"heritage", "GENERAL HERITAGE SITE", "#c8a165"},
}};

// The category of an id in the table; std::invalid_argument for any other.
const Category& category(std::string_view id);

// "#rrggbb" (every leading "#" skipped) as three channels in 0 to 1, the form
// the add-on's fill and pen commands take. std::invalid_argument for other text.
std::array<double, 3> rgb(std::string_view colour);

// An NSW land zone code's category id, or nothing to leave the ground uncoloured.
std::optional<std::string> zone_to_category(std::optional<std::string_view> code);

// The long label a neighbour's box names a zone by, or the code itself.
std::optional<std::string> zone_label(std::optional<std::string_view> code);

// A building complex's category by the words of its name; nothing when the
// place is not worth showing.
std::optional<std::string> keyword_category(std::string_view name);

// Upper case with the street type shortened (its first whole-word occurrence).
std::string short_street_name(std::string_view name);

// Whether a road is labelled plainly, as a lane, rather than with the arrow band.
bool is_laneway(int hierarchy, std::optional<int> lanes, std::string_view name);

}  // namespace quembra::site
