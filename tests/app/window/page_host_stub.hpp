// A page host that records what the pages ask of the window.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/project_options.hpp"
#include "app/window/pages/page_host.hpp"

namespace quembra::app::window::pages {

// Stands in for the window: requests are counted or kept in order instead of being carried out.
// Its window() is null, so a chooser opened through it has no parent.
class HostStub : public PageHost {
 public:
  void sync() override { ++syncs; }
  void tell(const std::string& title, const std::string& message) override { told.emplace_back(title, message); }
  const ProjectOptions& options() const override { return options_; }
  bool project_read() const override { return read_; }
  // Builds a string from the view, so the record outlives the caller's text.
  void offer_zone_names(std::string_view layer_key) override { offered.emplace_back(layer_key); }
  void show_sources() override { ++sources; }
  QWidget* window() override { return nullptr; }

  // Replaces the options as a whole, so nothing from an earlier read is left over, and turns
  // project_read() on for good. Problems and zone kinds default to none.
  void read_project(std::vector<std::string> layers, std::vector<std::string> problems = {},
                    std::vector<ZoneKind> kinds = {}) {
    ProjectOptions::Members members;
    members.project = "Sample";
    members.layers = std::move(layers);
    members.problems = std::move(problems);
    members.zone_kinds = std::move(kinds);
    options_ = ProjectOptions(std::move(members));
    read_ = true;
  }

  int syncs = 0;
  int sources = 0;
  std::vector<std::pair<std::string, std::string>> told;
  std::vector<std::string> offered;

 private:
  ProjectOptions options_;
  bool read_ = false;
};

}  // namespace quembra::app::window::pages
