/*
 * Summarises cadastral lots as one line of text and as one area. describe_lots splits each lot's
 * id at its slashes and groups the lot numbers by plan. lots_area_m2 projects every ring to the
 * grid zone before measuring, then adds or subtracts it by how deeply it is nested;
 * collection_area_m2 unpacks a collection for it.
 */
#include "site/bundles/lots.hpp"

#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "site/plane/frames.hpp"
#include "site/bundles/json_fields.hpp"
#include "site/plane/plane.hpp"

namespace quembra::site {
namespace {

// "DP123456" -> "DP 123456": a blank after the plan's leading capitals.
std::string spaced_plan(const std::string& plan) {
  std::size_t letters = 0;
  while (letters < plan.size() && std::isupper(static_cast<unsigned char>(plan[letters]))) ++letters;
  // Text with no leading capitals, or with nothing after them, is returned unchanged.
  if (letters == 0 || letters == plan.size()) return plan;
  return plan.substr(0, letters) + " " + plan.substr(letters);
}

// Every ring of a lot's "Polygon" or "MultiPolygon", others none.
std::vector<Ring> lot_rings(const Feature& lot) {
  const auto& geometry = member_or_null(lot, "geometry");
  const auto& type = member_or_null(geometry, "type");
  if (type != "Polygon" && type != "MultiPolygon") return {};
  return rings_of(geometry);
}

}  // namespace

std::string describe_lots(std::span<const Feature> lots) {
  std::vector<std::pair<std::string, std::vector<std::string>>> plans;
  for (const Feature& lot : lots) {
    const auto& id = member_or_null(member_or_null(lot, "properties"), "lotidstring");
    if (!id.is_string()) continue;
    const std::string& text = id.get_ref<const std::string&>();
    const auto first = text.find('/');
    const auto second = first == std::string::npos ? first : text.find('/', first + 1);
    // Exactly two slashes are required. "1//DP123456" splits into number "1", an empty section and
    // plan "DP123456"; an id with one slash or three is skipped.
    if (second == std::string::npos || text.find('/', second + 1) != std::string::npos) continue;
    const std::string number = text.substr(0, first), section = text.substr(first + 1, second - first - 1);
    const std::string plan = spaced_plan(text.substr(second + 1));
    if (number.empty() || plan.empty()) continue;
    // A linear search over a vector keeps the plans in the order they first appear, which a sorted
    // map would not.
    auto it = plans.begin();
    while (it != plans.end() && it->first != plan) ++it;
    // The iterator is taken from insert because growing the vector can invalidate the old one.
    if (it == plans.end()) it = plans.insert(plans.end(), {plan, {}});
    it->second.push_back(section.empty() ? number : number + "/" + section);
  }
  if (plans.empty()) return "-";
  std::string out;
  for (const auto& [plan, numbers] : plans) {
    if (!out.empty()) out += "; ";
    out += "LOT ";
    for (std::size_t i = 0; i < numbers.size(); ++i) out += (i ? "&" : "") + numbers[i];
    out += " - " + plan;
  }
  return out;
}

std::optional<double> lots_area_m2(std::span<const Feature> lots, int zone) {
  double total = 0.0;
  for (const Feature& lot : lots) {
    std::vector<Ring> rings;
    for (const Ring& ring : lot_rings(lot)) {
      Ring grid;
      for (const Point2& p : ring) grid.push_back(lonlat_to_mga(p[0], p[1], zone));
      // Empty rings are dropped because the nesting test below reads each ring's first vertex.
      if (!grid.empty()) rings.push_back(std::move(grid));
    }
    for (std::size_t i = 0; i < rings.size(); ++i) {
      int around = 0;
      // Only the first vertex of a ring is tested, which relies on the rings of a lot not crossing
      // each other.
      for (std::size_t j = 0; j < rings.size(); ++j)
        if (j != i && point_in_ring(rings[i][0][0], rings[i][0][1], rings[j])) ++around;
      const double area = std::abs(ring_area(rings[i]));
      // An outer ring of 1000 with a hole of 200 gives 1000 - 200 = 800; a ring inside that hole
      // has two around it and adds again.
      total += around % 2 == 1 ? -area : area;
    }
  }
  // Negated so that a NaN total also gives nothing.
  if (!(total > 0.0)) return std::nullopt;
  return total;
}

std::optional<double> collection_area_m2(const FeatureCollection& lots, int zone) {
  std::vector<Feature> features;
  // Without a list of features the vector stays empty, the total is 0 and the result is nothing.
  if (const auto it = lots.find("features"); it != lots.end() && it->is_array())
    for (const auto& feature : *it) features.push_back(feature);
  return lots_area_m2(std::span<const Feature>(features), zone);
}

}  // namespace quembra::site
