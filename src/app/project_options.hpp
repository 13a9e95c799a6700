// What one open project offers as choices: its layers, which of them carry
// Zones and what those Zones are called, combinations, masters, subsets, pen
// sets, overrides, storeys and location. The default record is "nothing read".
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quembra::app {

inline constexpr double DWELLING_AREA_M2 = 30.0;
inline constexpr double OPEN_SPACE_AREA_M2 = 4.0;

// One name the Zones on one layer go by.
class ZoneKind {
 public:
  ZoneKind(std::string layer, std::string label, int count, double area_m2, std::string category = {},
           std::vector<int> storeys = {})
      : layer_(std::move(layer)),
        label_(std::move(label)),
        count_(count),
        area_m2_(area_m2),
        category_(std::move(category)),
        storeys_(std::move(storeys)) {}

  const std::string& layer() const { return layer_; }
  const std::string& label() const { return label_; }
  int count() const { return count_; }
  double area_m2() const { return area_m2_; }  // the median area
  const std::string& category() const { return category_; }
  const std::vector<int>& storeys() const { return storeys_; }  // the indices its Zones stand on, ascending
  bool dwelling() const { return area_m2_ >= DWELLING_AREA_M2; }
  bool open_space() const { return area_m2_ >= OPEN_SPACE_AREA_M2 && area_m2_ < DWELLING_AREA_M2; }
  // "G08 — Unit (15 x 75 m2)"
  std::string described() const;
  bool operator==(const ZoneKind&) const = default;

 private:
  std::string layer_;
  std::string label_;
  int count_;
  double area_m2_;
  std::string category_;
  std::vector<int> storeys_;
};

class ProjectOptions {
 public:
  struct Members {
    std::string project;
    std::vector<std::string> layers;       // not blank, sorted
    std::vector<std::string> zone_layers;  // sorted
    std::vector<ZoneKind> zone_kinds;      // by layer, biggest area first, then label
    std::vector<std::string> combinations;
    std::vector<std::string> masters;  // Layout Book order
    std::vector<std::string> subsets;  // unique, sorted
    std::vector<std::string> pen_sets;
    std::vector<std::string> overrides;
    std::vector<int> storeys;                                 // indices, ascending
    std::vector<std::pair<std::string, int>> storey_indices;  // named storeys, lowest level first
    std::optional<double> top_storey_m;
    std::optional<double> latitude;
    std::optional<double> longitude;
    double north_radians = 0.0;
    std::string tapir;
    bool tapir_missing = false;
    std::vector<std::string> problems;
  };

  ProjectOptions() = default;
  explicit ProjectOptions(Members members) : m_(std::move(members)) {}

  const std::string& project() const { return m_.project; }
  const std::vector<std::string>& layers() const { return m_.layers; }
  const std::vector<std::string>& zone_layers() const { return m_.zone_layers; }
  const std::vector<ZoneKind>& zone_kinds() const { return m_.zone_kinds; }
  const std::vector<std::string>& combinations() const { return m_.combinations; }
  const std::vector<std::string>& masters() const { return m_.masters; }
  const std::vector<std::string>& subsets() const { return m_.subsets; }
  const std::vector<std::string>& pen_sets() const { return m_.pen_sets; }
  const std::vector<std::string>& overrides() const { return m_.overrides; }
  const std::vector<int>& storeys() const { return m_.storeys; }
  const std::vector<std::pair<std::string, int>>& storey_indices() const { return m_.storey_indices; }
  std::vector<std::string> storey_names() const;
  const std::optional<double>& top_storey_m() const { return m_.top_storey_m; }
  const std::optional<double>& latitude() const { return m_.latitude; }
  const std::optional<double>& longitude() const { return m_.longitude; }
  double north_radians() const { return m_.north_radians; }
  const std::string& tapir() const { return m_.tapir; }
  bool tapir_missing() const { return m_.tapir_missing; }
  const std::vector<std::string>& problems() const { return m_.problems; }
  bool reachable() const { return !m_.project.empty(); }
  const Members& members() const { return m_; }

 private:
  Members m_;
};

}  // namespace quembra::app
