// The run command: its signature and its body.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "command_table.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "cli/stop_listener.hpp"
#include "cli/study_steps.hpp"
#include "pipeline/pipeline.hpp"
#include "rules/ruleset.hpp"
#include "core/sampling.hpp"

namespace quembra::cli::commands {

namespace {

// Assesses a model file from start to finish: options are read and checked, the rules for the
// study day are chosen, the assessment runs and the results are reported. The output paths are
// checked twice, once as typed and once with the day tag, so that a clash is found before the long
// work starts. The day must be set before tagged names are made, which fixes the order of the
// steps in the middle.
CommandSpec signature() {
  return command("run", "Assess every apartment of a model file against a ruleset and write the per-apartment files.",
                 {argument("IFC", OptionKind::path, true, MODEL_FILE_HELP)},
                 {timezone_required(), area(), ruleset(), year("The year of the study day."), date(), living_room(),
                  livable_suffix(), balcony(), apartment_zone_layer(), apartment_zone_name(), open_space_zone_layer(),
                  open_space_zone_name(), grid(), offset(),
                  real_none("--context-radius", "Drop occluders beyond this many metres.", "unlimited"),
                  exclude_above(),
                  csv("Write the per-apartment CSV here; its name carries the study day when that is not the "
                      "ruleset's."),
                  json("Write the per-apartment JSON here; its name carries the study day when that is not "
                       "the ruleset's.")});
}

void body(const ParsedCommand& parsed) {
  // Falls back to the default ruleset here because the name is needed early, to list the ruleset
  // file among the inputs.
  const std::string ruleset_name = parsed.text("--ruleset").value_or(std::string(rules::DEFAULT_RULESET));
  const auto csv_path = path_option(parsed, "--csv");
  const auto json_path = path_option(parsed, "--json");
  const NamedPath inputs[] = {{"the model file", path_option(parsed, "IFC")},
                              {"the ruleset file", rules::ruleset_file(ruleset_name)}};
  const NamedPath given[] = {{"--csv", csv_path}, {"--json", json_path}};
  // First check, on the names as typed, before the banner and before any rules are loaded.
  check_outputs(inputs, given);
  const int year = study_year(parsed.whole("--year"));
  const std::string date = study_date(parsed.text("--date"));
  banner();
  const std::string timezone = *parsed.text("--timezone");
  const std::string area_key = parsed.text("--area").value_or(std::string(rules::DEFAULT_AREA_KEY));
  const ingest::SceneConfig config = scene_config(scene_options(parsed));
  const ChosenRules rules = ruleset_for(ruleset_name, date);
  // Must come before day_tagged_output, which is handed no date and so depends on the day set
  // here.
  set_day_and_print_notices(rules);
  const NamedPath outputs[] = {day_tagged_output("--csv", csv_path), day_tagged_output("--json", json_path)};
  // Repeated because tagging can turn a harmless name into one that matches an input or the other
  // output.
  check_outputs(inputs, outputs);
  std::optional<PipelineResult> result;
  reporting_input_errors([&] {
    // The IFC path is dereferenced without a test because the signature requires it. check_stop is
    // passed along so that the assessment can be interrupted.
    result.emplace(run_assessment(*parsed.text("IFC"), AssessmentRequest{.timezone = timezone,
                                                                         .ruleset = rules.ruleset,
                                                                         .area_key = area_key,
                                                                         .year = year,
                                                                         .scene_config = config,
                                                                         .check_stop = check_stop}));
  });
  // Takes the untagged paths; the outputs array serves only the check above.
  report_assessment(*result, timezone, area_key, csv_path, json_path);
  closing_disclaimer();
}

}  // namespace

Command run_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
