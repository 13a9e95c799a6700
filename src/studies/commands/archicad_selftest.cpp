// The archicad-selftest command: its signature and its body.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "studies/apartments/band_diagram.hpp"
#include "archicad/classifications.hpp"
#include "cli/naming.hpp"
#include "archicad/properties.hpp"
#include "studies/apartments/self_test.hpp"
#include "archicad/zones.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "studies/commands/bands.hpp"
#include "archicad/commands/archicad_guard.hpp"
#include "archicad/commands/link_options.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/options.hpp"
#include "cli/printer.hpp"
#include "archicad/commands/write_report.hpp"
#include "core/text.hpp"

namespace quembra::cli::commands {

namespace {

// Both --properties and --draw start as true, so a bare call writes the invented results into up
// to eight zones and also draws them. The option names are looked up again as plain strings in
// body and chosen_zones, so renaming one here means renaming it there too.
CommandSpec signature() {
  return command("archicad-selftest", "Exercise the write and draw exchange with Archicad on invented numbers.", {},
                 {archicad::port(), archicad::timeout(),
                  whole("--zones", 8, "How many zones receive invented results; 0 or less takes them all."),
                  many("--zone-layer",
                       "Test only against zones on this layer; without it the first zones of the project are "
                       "used."),
                  text_none("--layer", "The layer the test fills and legend are drawn on.", "the tool's results layer"),
                  pen(PEN_HELP),
                  pair("--properties", "--no-properties", true,
                       "Also create the tool's zone properties and write the invented results into them."),
                  pair("--draw", "--no-draw", true, "Also draw the fills and the legend.")});
}

// Narrows the project's zones in two stages, first by layer and then by count, keeping the order
// Archicad listed them in. An empty project and a layer filter that matches nothing both end the
// command with EXIT_BAD_INPUT, so a returned list holds at least one zone.
std::vector<archicad::ArchicadZone> chosen_zones(archicad::ArchicadConnection& connection, const ParsedCommand& parsed,
                                                 Printer& out) {
  const auto all = archicad::zones(connection);
  if (all.empty()) {
    out.error("No Zones in the project to test against.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  const auto names = archicad::layer_names(connection);
  const std::vector<std::string> wanted = parsed.list("--zone-layer");
  std::vector<archicad::ArchicadZone> found;
  for (const auto& zone : all)
    if (wanted.empty() || archicad::layer_matches(archicad::layer_of(zone, names), wanted)) found.push_back(zone);
  const std::string asked = core::join(wanted, ", ");
  if (found.empty()) {
    out.error("No zones on " + asked + ". Run 'archicad-info --zone-names 0' to see what the project actually has.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  const auto limit = parsed.whole("--zones").value_or(8);
  std::vector<archicad::ArchicadZone> chosen = found;
  // With 10 zones found, a limit of 3 keeps the first 3, while 0, -1 or 20 keep all 10. Without
  // the limit > 0 test, a limit of 0 would erase the whole list.
  if (limit > 0 && static_cast<std::size_t>(limit) < chosen.size()) chosen.erase(chosen.begin() + limit, chosen.end());

  // A layer filter already tells the user where the zones come from, so the per-layer count below
  // is printed only when no layer was asked for.
  if (!wanted.empty()) {
    out.line("  testing against " + std::to_string(chosen.size()) + " of " + std::to_string(found.size()) +
             " zones on " + asked + " (" + std::to_string(all.size()) + " zones in the project)");
    return chosen;
  }
  out.line("  testing against " + std::to_string(chosen.size()) + " of " + std::to_string(all.size()) + " zones");
  // A vector of pairs rather than a map keeps the layers in the order they are first met, which
  // the stable sort then uses to settle ties. Zones on layers A, B, B, C are listed as B 2, A 1, C
  // 1.
  std::vector<std::pair<std::string, int>> counts;
  for (const auto& zone : chosen) {
    const std::string layer = archicad::layer_of(zone, names);
    auto at = std::ranges::find_if(counts, [&](const auto& c) { return c.first == layer; });
    if (at == counts.end()) counts.emplace_back(layer, 1);
    else ++at->second;
  }
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [layer, count] : counts)
    out.line("    " + std::to_string(count) + " on layer " + core::quoted(layer));
  out.line("    narrow this with --zone-layer if those are not the apartments");
  return chosen;
}

// Options are read and the --pen entries checked before the connection is made, so a mistyped pen
// ends the command before anything in the project is touched. Inside the guard the zones are
// chosen once, and the same assessment and match feed both the property write and the drawing, so
// the two can be compared zone by zone.
void body(const ParsedCommand& parsed) {
  Printer& out = printer();
  const std::vector<std::string> pens = parsed.list("--pen");
  // These bands carry the default pens plus the overrides and only shape the invented results. The
  // drawing resolves its own bands further down, because matching pens needs the project's pen
  // table.
  const auto bands = studies::band_styles(pens);
  const std::string layer = drawing_layer(parsed, studies::default_layer_name());
  banner();
  out.line(
      "SELF TEST: this writes invented numbers onto real Zones and draws them. Nothing it produces is a measurement.",
      {Colour::yellow, true});
  out.line("");
  archicad::ArchicadConnection connection = archicad::connect(parsed);
  archicad_guarded([&] {
    const auto chosen = chosen_zones(connection, parsed, out);
    const auto assessment = studies::synthetic_assessment(chosen, bands);
    const auto match = studies::self_match(chosen);
    if (parsed.flag("--properties")) {
      std::vector<std::string> guids;
      // The properties are set up for the classification items of the chosen zones, so their GUIDs
      // are gathered first, and the setup comes before the values are written.
      for (const auto& zone : chosen) guids.push_back(zone.guid());
      archicad::init_properties(connection, archicad::classification_items_of(connection, guids));
      out.line("  properties ready in group " + core::quoted(archicad::property_group_name()));
      report_write(connection, archicad::write_assessment(connection, assessment, match, studies::SELF_TEST_STAMP),
                   out);
    }
    if (parsed.flag("--draw")) {
      studies::DiagramRequest request;
      // The raw --pen entries are passed again, not the bands made above, so that the overrides
      // are laid over the pens matched in this project.
      request.bands = studies::resolve_bands(connection, pens, out);
      studies::warn_if_no_solid_fill(connection, out);
      request.layer = layer;
      request.title = "SELF TEST -- invented values";
      const auto drawn = studies::draw_assessment(connection, assessment, chosen, match.by_apartment(), request);
      out.line(drawn.describe(), {drawn.complete() ? Colour::green : Colour::red, true});
    }
  });
  out.line("");
  out.warning(
      "Now look in Archicad: the zones should carry Orvant values, and the layer " + core::quoted(layer) +
      " should hold one fill per zone plus a legend, in as many colours as there are bands. Wrong colours mean "
      "the pen mapping needs --pen; missing values mean the zone's classification does not carry the property.");
}

}  // namespace

Command archicad_selftest_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
