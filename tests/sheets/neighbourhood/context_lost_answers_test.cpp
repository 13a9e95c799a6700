// The neighbourhood model through Tapir, whose CreateSlabs and CreateMeshes take
// neither layer nor element ID, when the create's answer never comes back: the
// elements Archicad made are read back from the stand-in served on a port.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <ostream>
#include <thread>

#include "archicad/http_transport.hpp"
#include "cli/naming.hpp"
#include "sheets/neighbourhood/context_model.hpp"
#include "support/context_fixtures.hpp"

namespace quembra::sheets {
namespace {

using archicad::Json;
using testing::SimProcess;

// Every other request of the drawing has this whole wait, so a loaded machine
// (or a sanitized stand-in) times out only the create held back for 600 s.
constexpr double TIMEOUT_S = 15.0;

struct Stopped {};

struct Road {
  const char* name;
  const char* command;
  const char* ns;      // empty: any
  const char* addon;   // the add-on's command, unregistered so Tapir's is taken
  const char* type;    // what it makes
  const char* own_id;  // the ID the run stamps on what it keeps
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

const Road ROADS[] = {
    {"TapirSlabs", "CreateSlabs", "QuembraTapir", "CreateSlabs", "Slab", "SA NEIGHBOUR"},
    {"TapirTerrain", "CreateMeshes", "", "CreateMesh", "Mesh", "SA TERRAIN"},
};

std::filesystem::path context_fixture() {
  const auto path = testing::scratch_folder() / "context.json";
  const Json plain = Json::parse(std::ifstream(archicad_sim::default_fixture_path()));
  std::ofstream(path) << testing::context_project(plain).dump();
  return path;
}

class ContextLostAnswers : public ::testing::TestWithParam<Road> {
 protected:
  ContextLostAnswers() {
    cli::set_context_prefix(std::string{cli::CONTEXT_PREFIX});
    patient_->watch_stop([this] { return stop_.load(); }, [] { throw Stopped{}; });
  }

  Json project() const { return Json::parse(sim_.get("/__sim/state").second)["project"]; }
  void faults(Json f) const {
    f["clear"] = true;
    sim_.post(f.dump(), "/__sim/faults");
  }
  Json setup() const {
    return {{"unregistered", Json::array({{{"namespace", "Quembra"}, {"command", GetParam().addon}}})}};
  }
  int sent() const {
    int n = 0;
    const Json log = Json::parse(sim_.get("/__sim/log").second);
    for (const Json& entry : log["entries"]) {
      if (entry.value("command", "") != GetParam().command) continue;
      const Json id = entry["request"]["parameters"].value("addOnCommandId", Json::object());
      n += !*GetParam().ns || id.value("commandNamespace", "") == GetParam().ns;
    }
    return n;
  }
  // Elements of the type the office did not have: those off the context's own
  // layers, and those kept under the run's own ID.
  std::pair<int, int> astray_and_own(const std::map<std::string, Json>& office) const {
    const Json now = project();
    std::map<long long, std::string> names;
    for (const Json& l : now["layers"]) names[l["index"].get<long long>()] = l["name"].get<std::string>();
    int astray = 0, own = 0;
    for (const Json& e : now["elements"]) {
      if (e["type"] != GetParam().type || office.contains(e["guid"].get<std::string>())) continue;
      astray += !names[e["layer"].get<long long>()].starts_with(cli::CONTEXT_PREFIX);
      own += e.value("elementId", "").starts_with(GetParam().own_id);
    }
    return {astray, own};
  }
  std::map<std::string, Json> office_now() const {
    std::map<std::string, Json> out;
    const Json now = project();
    for (const Json& e : now["elements"]) out[e["guid"].get<std::string>()] = e;
    return out;
  }

  SimProcess sim_{0, {"--fixture", context_fixture().string()}};
  std::shared_ptr<archicad::HttpTransport> transport_ = std::make_shared<archicad::HttpTransport>(
      "127.0.0.1", sim_.port(), TIMEOUT_S);
  archicad::ArchicadConnection connection_{transport_};
  // Waits as long as a stop could take to come.
  std::shared_ptr<archicad::HttpTransport> patient_ = std::make_shared<archicad::HttpTransport>("127.0.0.1",
                                                                                                sim_.port(), 600.0);
  archicad::ArchicadConnection stoppable_{patient_};
  std::atomic<bool> stop_{false};
  site::SiteBundle bundle_ = testing::sampleville_bundle();
  Frame frame_ = testing::sampleville_frame();
};

TEST_P(ContextLostAnswers, NothingOfTheRunIsLeftOnTheOfficesLayersAndARerunStandsItOnce) {
  const Road& road = GetParam();
  const std::map<std::string, Json> office = office_now();
  Json held = setup();
  held["delay"] = {{"command", road.command}, {"seconds", 600}};
  if (*road.ns) held["delay"]["namespace"] = road.ns;

  // Answered after --timeout: the run fails rather than reporting it refused.
  faults(held);
  try {
    model_context(connection_, bundle_, frame_);
    ADD_FAILURE() << "a create answered too late was taken as refused or made";
  } catch (const archicad::NoAnswerError& error) {
    EXPECT_NE(
        std::string(error.what()).find("found in the project as new since the request went out and deleted again"),
        std::string::npos)
        << error.what();
  }
  faults(setup());
  EXPECT_EQ(astray_and_own(office).first, 0);

  // Stopped while the create is in flight.
  faults(held);
  const int before = sent();
  std::thread stopper([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (sent() == before && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop_ = true;
  });
  EXPECT_THROW(model_context(stoppable_, bundle_, frame_), Stopped);
  stopper.join();
  stop_ = false;
  faults(setup());
  EXPECT_EQ(astray_and_own(office).first, 0);

  // A clean rerun stands each once and leaves nothing loose.
  model_context(connection_, bundle_, frame_);
  const auto [astray, own] = astray_and_own(office);
  EXPECT_EQ(astray, 0);
  EXPECT_EQ(own, road.type == std::string("Slab") ? 3 : 1);
  const std::map<std::string, Json> now = office_now();
  for (const auto& [guid, e] : office) {
    ASSERT_TRUE(now.contains(guid)) << guid;
    EXPECT_EQ(now.at(guid)["layer"], e["layer"]) << guid;
    EXPECT_EQ(now.at(guid)["elementId"], e["elementId"]) << guid;
  }
}

INSTANTIATE_TEST_SUITE_P(Drawers, ContextLostAnswers, ::testing::ValuesIn(ROADS),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quembra::sheets
