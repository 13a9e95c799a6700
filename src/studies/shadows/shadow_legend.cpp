/*
 * Turns shadow sources into drawing styles and a stacking order, and builds the layer and
 * combination names. A source's label decides its colour, its role decides the fallback ramp and
 * its place in the stack, and its key identifies it in the results.
 */
#include "studies/shadows/shadow_legend.hpp"

#include <limits>

#include "cli/naming.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::studies {

namespace {

std::string tidy(std::string_view text) { return ingest::case_fold(cli::collapse_whitespace(text)); }

}  // namespace

// Both sides are tidied and compared whole, so "Existing on site" cannot match the EXISTING row.
std::optional<Rgb> legend_colour(std::string_view label) {
  const std::string wanted = tidy(label);
  for (const LegendEntry& row : LEGEND)
    if (tidy(row.short_name) == wanted || tidy(row.long_name) == wanted) return row.colour;
  return std::nullopt;
}

std::vector<std::pair<std::string, BandStyle>> styles_for(std::span<const core::SourceSpec> sources) {
  std::vector<std::pair<std::string, BandStyle>> styles;
  std::size_t baselines = 0, scenarios = 0;
  for (std::size_t n = 0; n < sources.size(); ++n) {
    const core::SourceSpec& source = sources[n];
    const bool scenario = source.role == core::SCENARIO;
    // The counter advances even when the legend supplies the colour. If the second scenario is off
    // the legend, it takes SCENARIO_RAMP[1] whatever the first one used; a fourth baseline wraps
    // to index 0.
    const std::size_t within = scenario ? scenarios++ : baselines++;
    const Rgb colour = legend_colour(source.label).value_or((scenario ? SCENARIO_RAMP : BASELINE_RAMP)[within % 3]);
    styles.emplace_back(source.key, BandStyle(core::ascii_upper(source.label), std::numeric_limits<double>::infinity(),
                                              FIRST_SHADOW_PEN + static_cast<int>(n), 19, std::nullopt, colour));
  }
  return styles;
}

// Two passes keep the given order within each group: S1, B1, S2, B2 becomes B1, B2, S1, S2.
std::vector<std::string> drawing_order(std::span<const core::SourceSpec> sources) {
  std::vector<std::string> order;
  for (const auto& source : sources)
    if (source.role != core::SCENARIO) order.push_back(source.key);
  for (const auto& source : sources)
    if (source.role == core::SCENARIO) order.push_back(source.key);
  return order;
}

// Matches the key, not the label, and returns it in its original spelling.
std::optional<std::string> designed_source(std::span<const core::SourceSpec> sources) {
  for (const auto& source : sources) {
    const std::string key = ingest::case_fold(source.key);
    if (key == "proposed" || key == "additional") return source.key;
  }
  std::optional<std::string> last;
  for (const auto& source : sources)
    if (source.role == core::SCENARIO) last = source.key;
  return last;
}

// Cuts at the last " -"; a caption without one is returned whole, because substr accepts npos as a
// length.
std::string day_label(const core::ShadowInstant& instant) {
  const std::string caption = instant.caption();
  return caption.substr(0, caption.rfind(" -"));
}

std::string day_hour_key(const core::ShadowInstant& instant) { return day_label(instant) + " " + instant.label; }

std::string layer_name(std::string_view key) { return cli::layer(key, cli::SHADOW_WORD); }

std::string combination_name(std::string_view key) {
  return cli::named(std::string{cli::SHADOW_WORD} + " " + std::string{key});
}

std::string all_hours_layer_name(std::string_view day) {
  return cli::layer(std::string{day} + " " + std::string{ALL_HOURS_WORD}, cli::SHADOW_WORD);
}

std::string all_hours_combination_name(std::string_view day) {
  return cli::named(std::string{cli::SHADOW_WORD} + " " + std::string{day} + " " + std::string{ALL_HOURS_WORD});
}

std::string shared_layer_name() { return cli::layer("Legend", cli::SHADOW_WORD); }

}  // namespace quembra::studies
