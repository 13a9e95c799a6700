#include "studies/apartments/self_test.hpp"

#include <cmath>

namespace quembra::studies {

std::vector<double> band_middles(std::span<const BandStyle> bands) {
  std::vector<double> out;
  double lower = 0.0;
  for (const BandStyle& band : bands) {
    const double upper = std::isinf(band.upper_minutes()) ? lower + 60.0 : band.upper_minutes();
    out.push_back(upper > lower ? (lower + upper) / 2.0 : lower);
    lower = upper;
  }
  return out;
}

rules::BuildingAssessment synthetic_assessment(const std::vector<archicad::ArchicadZone>& zones,
                                               std::span<const BandStyle> bands) {
  constexpr double minimum = 120.0;
  const std::vector<double> values = band_middles(bands);
  std::vector<rules::ApartmentResult> results;
  std::int64_t meeting = 0, dark = 0;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const double value = values[i % values.size()];
    const bool meets = value >= minimum, none = value <= 0.0;
    meeting += meets;
    dark += none;
    results.emplace_back(zones[i].guid(), zones[i].label(), value, std::nullopt, value, meets, none, true, "SELFTEST");
  }
  const auto counted = static_cast<std::int64_t>(results.size());
  const double share = counted == 0 ? 0.0 : static_cast<double>(meeting) / static_cast<double>(counted);
  return {"SELFTEST",
          "0",
          "sydney_metro",
          "Self test",
          minimum,
          rules::Continuity::CUMULATIVE,
          std::move(results),
          counted,
          meeting,
          dark,
          share,
          0.0,
          0.7,
          0.15};
}

archicad::ApartmentMatch self_match(const std::vector<archicad::ArchicadZone>& zones) {
  std::map<std::string, std::string> by_apartment;
  for (const archicad::ArchicadZone& zone : zones) by_apartment[zone.guid()] = zone.guid();
  return archicad::ApartmentMatch(by_apartment);
}

}  // namespace quembra::studies
