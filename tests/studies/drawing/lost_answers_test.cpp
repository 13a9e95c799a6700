// A create whose answer never came back -- Archicad answering after --timeout,
// or a stop while the request is in flight -- against the stand-in served on a
// port. Archicad made the elements all the same; what the project holds is read
// back: nothing of the run on any layer but its own, the office's elements as
// they were, and a rerun that clears its layer leaving none behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <ostream>
#include <thread>

#include "archicad/http_transport.hpp"
#include "sim_support.hpp"
#include "studies/drawing/drawing_layers.hpp"
#include "studies/drawing/element_creation.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadConnection;

// Every other request of the drawing has this whole wait, so a loaded machine
// (or a sanitized stand-in) times out only the create held back for 600 s.
constexpr double TIMEOUT_S = 15.0;
const std::string OWN_LAYER = "14 | Lost answers";
const char* const FOUND_AGAIN = "found in the project as new since the request went out and deleted again";

struct Stopped {};

Json square(double x, int layer) {
  return {{"coordinates", Json::array({{{"x", x}, {"y", 0}}, {{"x", x + 1}, {"y", 0}}, {{"x", x + 1}, {"y", 1}}})},
          {"layerIndex", layer},
          {"fillPenIndex", 91}};
}

Json texts() {
  Json out = Json::array();
  for (int i = 0; i < 3; ++i) out.push_back(studies::text_request(i * 2.0, 0, "t" + std::to_string(i), 2.5, "Left"));
  return out;
}

// One road by which a drawer creates: the command held back, the namespace
// when both the add-on and Tapir answer to the name, faults that pick the road.
struct Road {
  const char* name;
  const char* command;
  const char* ns;  // empty: any
  Json setup;
  const char* type;  // the element type it makes
  bool unmarked;     // made with no layer or ID to find it by
  std::function<void(ArchicadConnection&, int layer)> draw;
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

const Road ROADS[] = {
    {"AddOnFills", "CreateFills", "", Json::object(), "Hatch", false,
     [](ArchicadConnection& c, int layer) {
       studies::create_fills(c, Json::array({square(0, layer), square(2, layer)}), false);
     }},
    {"TapirHatches", "CreateHatches", "", Json::object(), "Hatch", false,
     [](ArchicadConnection& c, int layer) {
       studies::create_batched(c, "CreateHatches", "hatchesData", Json::array({square(0, layer), square(2, layer)}));
     }},
    {"TapirPolylines", "CreatePolylines", "", Json::object(), "PolyLine", false,
     [](ArchicadConnection& c, int layer) {
       studies::create_batched(
           c, "CreatePolylines", "polylinesData",
           Json::array({{{"coordinates", square(0, layer)["coordinates"]}, {"layerIndex", layer}}}));
     }},
    {"AddOnTexts", "CreateTexts", "Quembra", Json::object(), "Text", false,
     [](ArchicadConnection& c, int layer) { studies::place_texts(c, texts(), layer); }},
    {"TapirTexts", "CreateTexts", "QuembraTapir",
     Json{{"unregistered", Json::array({{{"namespace", "Quembra"}, {"command", "CreateTexts"}}})}}, "Text", true,
     [](ArchicadConnection& c, int layer) { studies::place_texts(c, texts(), layer); }},
};

class LostAnswers : public ::testing::TestWithParam<Road> {
 protected:
  LostAnswers() {
    patient_->watch_stop([this] { return stop_.load(); }, [] { throw Stopped{}; });
  }

  Json project() const { return Json::parse(sim_.get("/__sim/state").second)["project"]; }
  void faults(Json f) const {
    f["clear"] = true;
    sim_.post(f.dump(), "/__sim/faults");
  }
  // Each element's layer, by GUID.
  std::map<std::string, Json> layers_now() const {
    std::map<std::string, Json> out;
    const Json now = project();
    for (const Json& e : now["elements"]) out[e["guid"].get<std::string>()] = e["layer"];
    return out;
  }
  // Requests of the road's create the stand-in has taken in.
  int sent(const Road& road) const {
    int n = 0;
    const Json log = Json::parse(sim_.get("/__sim/log").second);
    for (const Json& entry : log["entries"]) {
      if (entry.value("command", "") != road.command) continue;
      const Json id = entry["request"]["parameters"].value("addOnCommandId", Json::object());
      n += !*road.ns || id.value("commandNamespace", "") == road.ns;
    }
    return n;
  }
  // The run's elements of the type off its layer, and how many stand on it.
  std::pair<int, int> astray_and_own(const std::map<std::string, Json>& office, const std::string& type,
                                     int layer) const {
    int astray = 0, own = 0;
    const Json now = project();
    for (const Json& e : now["elements"]) {
      if (e["type"] != type || office.contains(e["guid"].get<std::string>())) continue;
      (e["layer"] == layer ? own : astray) += 1;
    }
    return {astray, own};
  }

  SimProcess sim_;
  std::shared_ptr<archicad::HttpTransport> transport_ = std::make_shared<archicad::HttpTransport>(
      "127.0.0.1", sim_.port(), TIMEOUT_S);
  ArchicadConnection connection_{transport_};
  // Waits as long as a stop could take to come.
  std::shared_ptr<archicad::HttpTransport> patient_ = std::make_shared<archicad::HttpTransport>("127.0.0.1",
                                                                                                sim_.port(), 600.0);
  ArchicadConnection stoppable_{patient_};
  std::atomic<bool> stop_{false};
};

TEST_P(LostAnswers, TheRunsElementsStandOnlyOnItsLayerAndARerunLeavesNoneBehind) {
  const Road& road = GetParam();
  const int layer = studies::ensure_layer(connection_, OWN_LAYER).index();
  const std::map<std::string, Json> office = layers_now();
  Json held = road.setup;
  held["delay"] = {{"command", road.command}, {"seconds", 600}};
  if (*road.ns) held["delay"]["namespace"] = road.ns;

  // Answered after --timeout.
  faults(held);
  try {
    road.draw(connection_, layer);
    ADD_FAILURE() << "a create answered too late was taken as made";
  } catch (const archicad::NoAnswerError& error) {
    if (road.unmarked) {
      EXPECT_NE(std::string(error.what()).find(FOUND_AGAIN), std::string::npos) << error.what();
    }
  }
  faults(road.setup);
  EXPECT_EQ(astray_and_own(office, road.type, layer).first, 0);

  // Stopped while the create is in flight.
  faults(held);
  const int before = sent(road);
  std::thread stopper([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (sent(road) == before && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop_ = true;
  });
  EXPECT_THROW(road.draw(stoppable_, layer), Stopped);
  stopper.join();
  stop_ = false;
  faults(road.setup);
  EXPECT_EQ(astray_and_own(office, road.type, layer).first, 0);

  // A clean rerun: its layer cleared, drawn once.
  studies::clear_layer(connection_, layer);
  road.draw(connection_, layer);
  const auto [astray, own] = astray_and_own(office, road.type, layer);
  EXPECT_EQ(astray, 0);
  EXPECT_GT(own, 0);
  const int drawn = own;
  studies::clear_layer(connection_, layer);
  road.draw(connection_, layer);
  EXPECT_EQ(astray_and_own(office, road.type, layer).second, drawn);
  // The office's elements as they were, each on its layer.
  const std::map<std::string, Json> now = layers_now();
  for (const auto& [guid, on] : office) {
    ASSERT_TRUE(now.contains(guid)) << guid;
    EXPECT_EQ(now.at(guid), on) << guid;
  }
}

INSTANTIATE_TEST_SUITE_P(Drawers, LostAnswers, ::testing::ValuesIn(ROADS),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quembra::testing
