// The fixture of a command test: an archicad-sim process on a free port, on the
// default project or a changed copy of it, and the project read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "sim_support.hpp"

namespace quembra::testing {

// Each expected piece found in order.
inline void expect_in_order(const std::string& text, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const auto found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << piece << "\n---\n" << text;
    at = found + piece.size();
  }
}

// The default project's band pens, 91 to 97, as the render paints them.
inline const std::vector<std::string> BAND_COLOURS = {"#08306b", "#2b7abf", "#4db6ac", "#e6ee9c",
                                                      "#ffd54f", "#ffb74d", "#f4511e"};

// The colours the stand-in's render paints its fills in.
inline std::set<std::string> hatch_colours(const std::string& svg) {
  static const std::regex painted("class=\"hatch\" d=\"[^\"]*\" fill=\"(#[0-9a-f]{6})\"");
  std::set<std::string> out;
  for (std::sregex_iterator it(svg.begin(), svg.end(), painted), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

class SimCommand : public ::testing::Test {
 protected:
  ~SimCommand() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // The stand-in on the default project, or on a changed copy of it.
  void start_sim(const std::function<void(Json&)>& change = nullptr) {
    std::vector<std::string> extra;
    if (change) {
      Json fixture = Json::parse(std::ifstream(archicad_sim::default_fixture_path()));
      change(fixture);
      std::ofstream(folder_ / "fixture.json") << fixture.dump();
      extra = {"--fixture", (folder_ / "fixture.json").string()};
    }
    sim_ = std::make_unique<SimProcess>(0, extra);
  }
  Json project() const { return Json::parse(sim_->get("/__sim/state").second)["project"]; }
  Json entries() const { return Json::parse(sim_->get("/__sim/log").second)["entries"]; }

  std::filesystem::path folder_ = scratch_folder();
  std::unique_ptr<SimProcess> sim_;
};

}  // namespace quembra::testing
