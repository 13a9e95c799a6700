/*
 * Turns the banded sunlight areas of a massing run into CSV and JSON text and writes them to disk.
 * The header is built first, from the ruleset, the provenance and the caller's texts, and is then
 * passed to a renderer together with the surfaces. The write functions only render and hand the
 * text to write_text. Both formats carry the same header, as comment lines in the CSV and as an
 * object in the JSON, but they round areas differently.
 */
#include "report/band_files.hpp"

#include "core/text.hpp"
#include "package/disclaimer.hpp"

namespace quembra::report {

// The area lookup comes first, so an unknown key raises its error before any of the header is
// built. threshold_minutes is recorded as passed, while the citation beside it comes from the area
// found by area_key, so the two arguments have to belong together.
Header build_massing_header(const rules::Ruleset& ruleset, std::string_view area_key, double threshold_minutes,
                            std::string_view site_description, std::string_view scene_description,
                            const ingest::Provenance& provenance, std::string_view generated_at) {
  const rules::AreaVariant& area = ruleset.area(area_key);
  const rules::Assessment& day = ruleset.assessment();
  Document metric = Document::object();
  metric["name"] = std::string(METRIC_NAME);
  metric["threshold_minutes"] = threshold_minutes;
  std::string source = ruleset.identifier();
  source += " area ";
  source += area_key;
  metric["threshold_source"] = source;
  metric["threshold_citation"] = area.citation();
  metric["assessment_date"] = day.date();
  metric["window"] = day.window_start() + "-" + day.window_end();
  metric["timestep_minutes"] = day.timestep_minutes();
  metric["weighting"] = std::string(rules::word(day.weighting()));
  metric["note"] = std::string(METRIC_NOTE);

  Header header = Document::object();
  header["status"] = std::string(package::STATUS);
  header["disclaimer"] = std::string(package::DISCLAIMER);
  header["tool"] = tool_text();
  header["mode"] = "massing";
  header["generated_at"] = std::string(generated_at);
  header["site"] = std::string(site_description);
  header["scene"] = std::string(scene_description);
  header["metric"] = std::move(metric);
  header["provenance"] = provenance_document(provenance);
  return header;
}

std::string render_bands_csv(const Surfaces& surfaces, const Header& header) {
  std::string out = comment_lines(header);
  // A bare # line parts the header from the column row and is still skipped by a reader that drops
  // # lines.
  out += "#\r\n";
  out += csv_row(std::vector<std::string>(BAND_COLUMNS.begin(), BAND_COLUMNS.end()));
  for (const auto& [name, result] : surfaces) {
    for (const core::Band& band : result.bands) {
      // A band without an upper bound gets an empty field, which keeps the row at six columns.
      out += csv_row({name, band.label, core::fixed(band.lower_minutes, 0),
                      band.upper_minutes ? core::fixed(*band.upper_minutes, 0) : "", core::fixed(band.area_m2, 2),
                      core::fixed(band.share, 6)});
    }
    // The labels give the threshold in hours: 120 minutes yields ">2hrs" and "0-2hrs", 150 yields
    // ">2.5hrs". Rollup rows cover the same area as the bands above them, so the suffix on the
    // surface name lets a reader leave them out of a sum.
    const std::string hours = core::general(result.threshold_minutes / 60.0);
    const std::string rollup = name + " (rollup)";
    const std::pair<std::string, std::pair<double, double>> rollups[] = {
        {">" + hours + "hrs", {result.at_or_above_threshold_m2, result.at_or_above_threshold_share()}},
        {"0-" + hours + "hrs", {result.below_threshold_m2, result.below_threshold_share()}},
        {"0hr", {result.zero_m2, result.zero_share()}}};
    for (const auto& [label, figures] : rollups)
      out += csv_row({rollup, label, "", "", core::fixed(figures.first, 2), core::fixed(figures.second, 6)});
  }
  return out;
}

std::string render_bands_json(const Surfaces& surfaces, const Header& header) {
  Document by_surface = Document::object();
  for (const auto& [name, result] : surfaces) {
    Document bands = Document::array();
    for (const core::Band& band : result.bands) {
      Document row = Document::object();
      row["label"] = band.label;
      row["lower_minutes"] = band.lower_minutes;
      // An open upper bound becomes null. Both arms are made a Document because the conditional
      // needs one common type.
      row["upper_minutes"] = band.upper_minutes ? Document(*band.upper_minutes) : Document(nullptr);
      // Three decimals here against two in the CSV, so the last digits of an area can differ
      // between the two outputs.
      row["area_m2"] = core::round_to(band.area_m2, 3);
      row["share"] = core::round_to(band.share, 6);
      bands.push_back(std::move(row));
    }
    Document surface = Document::object();
    surface["total_area_m2"] = core::round_to(result.total_area_m2, 3);
    surface["threshold_minutes"] = result.threshold_minutes;
    surface["at_or_above_threshold_m2"] = core::round_to(result.at_or_above_threshold_m2, 3);
    surface["at_or_above_threshold_share"] = core::round_to(result.at_or_above_threshold_share(), 6);
    surface["below_threshold_m2"] = core::round_to(result.below_threshold_m2, 3);
    surface["below_threshold_share"] = core::round_to(result.below_threshold_share(), 6);
    surface["zero_m2"] = core::round_to(result.zero_m2, 3);
    surface["zero_share"] = core::round_to(result.zero_share(), 6);
    surface["bands"] = std::move(bands);
    // Keyed by name, so a repeated surface name would replace the earlier entry, where the CSV
    // would write both.
    by_surface[name] = std::move(surface);
  }
  Document document = Document::object();
  document["header"] = header;
  document["surfaces"] = std::move(by_surface);
  return json_text(document);
}

std::filesystem::path write_bands_csv(const std::filesystem::path& destination, const Surfaces& surfaces,
                                      const Header& header) {
  // The rows already end in CRLF. Conversion stays off because on Windows it would put a second
  // carriage return before each line feed.
  return write_text(destination, render_bands_csv(surfaces, header), false);
}

std::filesystem::path write_bands_json(const std::filesystem::path& destination, const Surfaces& surfaces,
                                       const Header& header) {
  return write_text(destination, render_bands_json(surfaces, header), true);
}

}  // namespace quembra::report
