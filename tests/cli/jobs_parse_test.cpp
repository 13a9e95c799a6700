// The window's command lines must parse against the registry as they are built.
#include <gtest/gtest.h>

#include <span>

#include "app/jobs.hpp"
#include "cli/frame.hpp"
#include "cli/parser.hpp"
#include "cli/registry.hpp"

namespace quembra::cli {
namespace {

// The layer and storey names are ones that every_study() uses too, such as "06 | Zone.Units" and
// "Level 1", so that the settings speak of things this project has.
app::ProjectOptions zoned_project() {
  app::ProjectOptions::Members members;
  members.project = "Test";
  members.zone_layers = {"06 | Zone.Units", "Calc.Areas"};
  members.storey_indices = {{"Ground", 0}, {"Level 1", 1}};
  return app::ProjectOptions(std::move(members));
}

// Settings with the studies ticked and their text fields filled, so that the job lines carry as
// many options as they can. A new field should be given a value here, or the option it leads to
// goes without a check.
app::Settings every_study() {
  app::Settings s;
  for (const char* tick : {"study_facade", "study_floors", "study_plans", "study_communal", "study_shadows",
                           "shadow_all_hours", "study_shadow_plans", "study_sun_eyes", "study_site", "site_context",
                           "site_summary", "site_model", "site_future", "study_yield", "yield_renovation", "day_winter",
                           "day_summer", "sun_view_day_equinox", "shadow_day_winter"})
    s.set(tick, true);
  // Values are written the way a user types them, since turning them into arguments is part of
  // what is tested: lists with a space after the comma, a day as 03-15, and shares both as "10"
  // and as "60%". Each has to be a valid value, because a refused one would fail the test for the
  // wrong reason.
  s.set("layer_prefix", "14 |")
      .set("sheets", "One layout, all drawings")
      .set("archicad_wait_minutes", "2.5")
      .set("tables_folder", "/tmp/tables")
      .set("master_layout", "A1 No Scale")
      .set("storey_from", "Ground")
      .set("storey_to", "Level 1")
      .set("layer_combination", "IFC ARCH")
      .set("require_layers", "Walls, Slabs")
      .set("context_layers", "Context")
      .set("hide_layers", "Furniture")
      .set("custom_day", "03-15")
      .set("subject_layers", "Wall.External")
      .set("skin_grid", "0.75")
      .set("adg_subset", "ADG")
      .set("plan_combination", "02 GA PLANS")
      .set("plan_kinds", "Bands and times")
      .set("apartment_layer", "06 | Zone.Units")
      .set("apartment_names", "G08")
      .set("balcony_layer", "07 | Zone.POS")
      .set("balcony_names", "BY")
      .set("livable_suffix", "LIV")
      .set("plan_instants", "09:00, 12:00")
      .set("shadow_subset", "SHADOW")
      .set("communal_layer", "Calc.Areas")
      .set("communal_names", "COS")
      .set("communal_window", "09:00 to 15:00")
      .set("communal_hours", "2")
      .set("communal_height", "1.2")
      .set("communal_grid", "0.5")
      .set("shadow_layers_existing", "Neighbours")
      .set("shadow_layers_proposed", "Massing")
      .set("shadow_terrain_layers", "Terrain")
      .set("shadow_terrain_floor", "0")
      .set("shadow_dates", "12-21")
      .set("shadow_hours", "9, 12, 15")
      .set("shadow_storey", "Level 1")
      .set("shadow_study_subset", "SHADOW")
      .set("shadow_plan_combination", "Shadow Diagram")
      .set("shadow_plan_label", "Shadow")
      .set("shadow_plan_pen_set", "Pens")
      .set("shadow_plan_pen", "5")
      .set("eye_pen_set", "Pens")
      .set("eye_override", "Sun Eye")
      .set("eye_base_combination", "Shadow Diagram")
      .set("eye_scale", "200")
      .set("eye_title_block", "120")
      .set("eye_hours", "9, 12")
      .set("site_address", "1 Test St")
      .set("site_scale", "2000")
      .set("site_anchor", "Project origin")
      .set("site_out", "/tmp/site")
      .set("site_radius", "400")
      .set("site_future_reach", "150")
      .set("yield_residential_layers", "Massing.Res")
      .set("yield_other_layers", "Massing.Retail")
      .set("yield_site_area", "1200")
      .set("yield_target_fsr", "2.5")
      .set("yield_target_units", "40")
      .set("yield_view", "Yield")
      .set("yield_gfa_residential", "0.8")
      .set("yield_nsa_residential", "0.85")
      .set("yield_mix_studio_share", "10")
      .set("yield_mix_2_bedroom_share", "60%");
  return s;
}

// Building a line and parsing it are separate code, so an option renamed on one side only would
// otherwise show up when a user starts the job. Nothing is run here: the lines are built and
// parsed in this process.
TEST(WindowJobs, EveryLineParsesAgainstTheRegistry) {
  // The second settings tick seven studies and leave every other field alone, which covers the
  // lines where optional arguments are empty or left out.
  app::Settings plain;
  for (const auto& study : {"study_facade", "study_plans", "study_communal", "study_shadows", "study_shadow_plans",
                            "study_sun_eyes", "study_yield"})
    plain.set(study, true);
  for (const app::Settings& settings : {every_study(), plain}) {
    const std::vector<app::Job> built = app::jobs(settings, 19723, zoned_project());
    // One job at least for each of the seven studies in plain. It also keeps the loop below from
    // passing because there was nothing to parse.
    ASSERT_GE(built.size(), 7u);
    for (const app::Job& job : built) {
      // The first argument is the command's name. The check after it has to be an ASSERT, since
      // the pointer is used right away.
      const Command* command = find_command(job.args().front());
      ASSERT_NE(command, nullptr) << job.label();
      // A view of the arguments after the name, without a copy. It holds only while the job lives
      // and while both calls to args() refer to the same list.
      const std::span<const std::string> rest(job.args().begin() + 1, job.args().end());
      try {
        // The parsed result is dropped, as only a UsageError matters.
        parse_command(command->spec, rest);
      } catch (const UsageError& error) {
        // Records the failure and goes on, so one run names every line that does not parse.
        ADD_FAILURE() << job.label() << ": " << error.what();
      }
    }
  }
}

}  // namespace
}  // namespace quembra::cli
