/*
 * Builds the settings line of a massing run by appending to one string, with parts joined by " |
 * ". Optional parts appear only when their setting is present, and the Zone part is tied to
 * names_zones().
 */
#include "ingest/massing_config.hpp"

#include "core/text.hpp"
#include "ingest/selection.hpp"

namespace quembra::ingest {

std::string MassingConfig::describe() const {
  using core::general;
  using core::quoted_list;
  // The offset is stored in metres and shown in whole millimetres: 0.05 gives "50 mm".
  std::string line = "timezone " + timezone + " | facade grid " + general(facade_spacing_m) + " m | ground grid " +
                     general(ground_spacing_m) + " m | surface offset " + core::fixed(surface_offset_m * 1000.0, 0) +
                     " mm | facade = faces within " + general(vertical_tolerance_deg) + " deg of vertical | ";
  if (!subject_layers.empty()) line += "subject layers " + quoted_list(subject_layers) + " | ";
  line += "context prefixes " + quoted_list(context_name_prefixes);
  if (!context_layers.empty()) line += " or layers " + quoted_list(context_layers);
  line += " | ground level " + (ground_level_m ? general(*ground_level_m) + " m" : std::string("auto (lowest)")) +
          ", margin " + general(ground_margin_m) + " m | ";
  if (!(measures_facade() && measures_ground())) line += "site surfaces not assessed, this run measures its Zones | ";
  // Storeys appear only inside this branch because names_zones() looks at layers and names alone.
  if (names_zones()) {
    line += "zone surface on layers " + quoted_list(zone_layers) + " named " + quoted_list(zone_names);
    if (!zone_storeys.empty()) line += " on " + quoted_list(zone_storeys);
    line += " at " + general(zone_height_m) + " m | ";
  }
  // No separator is added after the band text before the closing words.
  line += describe_band(exclude_above_m, exclude_below_m);
  line += "vegetation excluded";
  return line;
}

}  // namespace quembra::ingest
