/*
 * Carries out three commands from their parsed command lines. The info and run bodies print the
 * banner, do their reading inside reporting_input_errors and print the result after it. The mcp
 * body only drains standard input.
 */
#include "own_commands.hpp"

#include <iostream>
#include <optional>

#include "core/text.hpp"
#include "frame.hpp"
#include "ingest/errors.hpp"
#include "ingest/ifc_reader.hpp"
#include "pipeline.hpp"
#include "printer.hpp"
#include "rules/ruleset.hpp"
#include "study_steps.hpp"

namespace quembra {

namespace {

// An empty value counts as not given, so an empty --csv yields no path.
std::optional<std::filesystem::path> path_option(const ParsedCommand& parsed, std::string_view name) {
  const auto text = parsed.text(name);
  if (!text || text->empty()) return std::nullopt;
  return std::filesystem::path(*text);
}

}  // namespace

void info_body(const ParsedCommand& parsed) {
  banner();
  const std::string timezone = parsed.text("--timezone").value_or("");
  // Filled inside the lambda and dereferenced unchecked after it, so reporting_input_errors must
  // not return normally when the read failed.
  std::optional<ingest::IfcModel> model;
  reporting_input_errors([&] { model.emplace(ingest::read_model(*parsed.text("IFC"))); });
  print_lines(model->describe(timezone));
}

void run_body(const ParsedCommand& parsed) {
  banner();
  // Dereferenced without a check, as IFC is below: the parser must have supplied both before this
  // body runs.
  const std::string timezone = *parsed.text("--timezone");
  const std::string area_key = parsed.text("--area").value_or("sydney_metro");
  // Grid and offset fall back to 0.2 and 0.05 here, while an absent context radius or height
  // cut-off is passed on as absent.
  const ingest::SceneConfig config = scene_config(SceneOptions{
      .timezone = timezone,
      .living_room_names = parsed.list("--living-room"),
      .livable_suffix = parsed.text("--livable-suffix"),
      .balcony_prefixes = parsed.list("--balcony"),
      .apartment_zone_layers = parsed.list("--apartment-zone-layer"),
      .apartment_zone_names = parsed.list("--apartment-zone-name"),
      .open_space_zone_layers = parsed.list("--open-space-zone-layer"),
      .open_space_zone_names = parsed.list("--open-space-zone-name"),
      .grid = parsed.real("--grid").value_or(0.2),
      .offset = parsed.real("--offset").value_or(0.05),
      .context_radius = parsed.real("--context-radius"),
      .exclude_above = parsed.real("--exclude-above"),
  });
  // Chosen before the model is read and outside reporting_input_errors, so a failure here comes
  // first and does not pass through that wrapper. A missing --date is passed as an empty string.
  const rules::Ruleset ruleset =
      ruleset_for(parsed.text("--ruleset").value_or("nsw_adg"), parsed.text("--date").value_or(""));
  std::optional<PipelineResult> result;
  reporting_input_errors([&] {
    result.emplace(run_assessment(*parsed.text("IFC"),
                                  AssessmentRequest{.timezone = timezone,
                                                    .ruleset = ruleset,
                                                    .area_key = area_key,
                                                    .year = static_cast<int>(parsed.whole("--year").value_or(2024)),
                                                    .scene_config = config}));
  });
  report_assessment(*result, timezone, area_key, path_option(parsed, "--csv"), path_option(parsed, "--json"));
  closing_disclaimer();
}

// Standard output carries the protocol: nothing of this command's own goes there.
// Until the agent server is part of this build, the client gets no answers and
// the command ends when the client closes its end.
void mcp_body(const ParsedCommand&) {
  // Standard input is tied to standard output by default, and a read could flush it; untying keeps
  // the two apart.
  std::cin.tie(nullptr);
  char buffer[4096];
  // A short last block makes read fail but still counts its bytes. For 5000 bytes, the first read
  // takes 4096, the second fails with 904, and the third gets 0 and ends the loop.
  while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
  }
}

}  // namespace quembra
