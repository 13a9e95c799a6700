// Every study run one after another on one project, as an office runs them,
// and every sheet of the final project read back as a person sees it: each
// sheet on its page, legible, at a scale of the series when shrunk, and
// showing no layer of another study.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "drawn_checks.hpp"
#include "site_road_fixture.hpp"

namespace quembra::testing {
namespace {

const std::string FIRST_FLOOR_PLAN = "5A1E0007-0000-4000-8000-000000000001";

// The office's worksheet becomes the one the sun series is drawn into.
void sun_series_worksheet(Json& node) {
  if (node.is_object() && node.value("name", "") == "Site notes") node["name"] = "14 | Sun series";
  if (node.is_object() && node.contains("children"))
    for (Json& child : node["children"]) sun_series_worksheet(child);
}

// The stand-in exports only into its sandbox, which orvant's scratch folders then lie in.
class StudiesInSequence : public SiteRoadProcess {
 protected:
  void start_office_sim() {
    Json project = Json::parse(std::ifstream(archicad_sim::default_fixture_path()));
    for (Json& db : project["databases"]) sun_series_worksheet(db);
    sun_series_worksheet(project["navigator"]["ProjectMap"]);
    std::ofstream(scratch / "project.json") << project.dump();
    fs::create_directories(sandbox);
    sim = std::make_unique<SimProcess>(
        0, std::vector<std::string>{"--fixture", (scratch / "project.json").string(), "--sandbox", sandbox.string()});
  }
  Finished study(std::vector<std::string> arguments) const {
    arguments.push_back("--port");
    arguments.push_back(std::to_string(sim->port()));
    EnvChanges env = environment();
    env["TMPDIR"] = sandbox.string();
    return run_orvant(arguments, env);
  }
  fs::path sandbox = scratch / "sandbox";
};

TEST_F(StudiesInSequence, EverySheetOfTheFinalProjectShowsItsOwnStudyReadably) {
  start_office_sim();
  const std::vector<std::vector<std::string>> runs = {
      {"init-properties"},
      {"archicad-run", "-z", "Australia/Sydney", "--write", "--draw", "--sheet", "--stats", "--plan-instant", "12:00",
       "--plan-ground", "0"},
      {"archicad-run", "-z", "Australia/Sydney", "--series-worksheet", "14 | Sun series", "--no-stats"},
      {"massing", "-z", "Australia/Sydney", "--zone-layer", "A-Zones", "--zone-hours", "24", "--zone-hourly",
       "--zone-sheet", "--zone-stats", "--sheets", "two"},
      {"shadows", "--draw", "--sheet", "--shadow-all-hours"},
      {"shadow-plans"},
      {"sun-views", "--base-combination", "All visible"},
      {"site", site_fixture::SAMPLE_ADDRESS, "--out", out.string(), "--anchor", "site", "--no-aerial"},
      {"yield", "--site-area", "800", "--target-fsr", "1.5", "--address", "12 Example St, Sampleville NSW 2000"},
  };
  for (const auto& run : runs) {
    // As a person does between studies: the first floor plan clicked to the front.
    sim->post(Json{{"act", "front"}, {"database", FIRST_FLOOR_PLAN}}.dump(), "/__sim/act");
    const Finished done = study(run);
    ASSERT_EQ(done.code, 0) << run.front() << "\n" << done.out << done.err;
  }
  const Json now = project();
  EXPECT_GE(drawn_layouts(now), 20u);
  EXPECT_TRUE(drawn_well(now, {.legend_pens = true}));
  // On the storeys themselves, each study's legend clear of every other study's fills, labels and legends.
  EXPECT_EQ(legend_faults(now), std::vector<std::string>{});
}

}  // namespace
}  // namespace quembra::testing
