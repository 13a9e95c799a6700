// What a run of the ticked studies will make, worked out before anything runs:
// every layout and 3D model in the order the run makes them, each drawing with
// the sun of its instant. Pure: the window's settings and the project read in,
// no Archicad call, no child, nothing raised on what a person typed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/project_options.hpp"
#include "app/settings.hpp"

namespace quembra::app {

inline constexpr std::array<std::string_view, 12> MONTHS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

inline constexpr std::string_view CONTEXT_MODEL = "Context model";
inline constexpr std::string_view FUTURE_MODEL = "Future model";
inline constexpr std::string_view AREA_SHEET = "Area Calculation";
inline constexpr std::string_view FACADE_MODEL = "Facade model";
inline constexpr std::string_view APARTMENT_HEAT_MAP = "Apartments, floor heat map";
inline constexpr std::string_view COMMUNAL_HOURLY = "Communal open space by hour";
inline constexpr std::string_view COMMUNAL_AREAS = "Communal areas";
inline constexpr std::string_view APARTMENT_STATISTICS = "Apartments, statistics";

// Below this apparent elevation a shadow has no length worth drawing.
inline constexpr double LOWEST_REACH_ELEVATION_DEG = 0.5;

struct Sun {
  double azimuth;    // degrees clockwise from true north
  double elevation;  // degrees, apparent
};

// One drawing on a planned layout.
class Drawing {
 public:
  Drawing(std::string kind, std::string day, std::string time, std::optional<Sun> sun)
      : kind_(std::move(kind)), day_(std::move(day)), time_(std::move(time)), sun_(sun) {}

  const std::string& kind() const { return kind_; }
  const std::string& day() const { return day_; }
  const std::string& time() const { return time_; }
  std::optional<double> azimuth() const;
  std::optional<double> elevation() const;
  // Where the shadow falls: the azimuth turned half round.
  std::optional<double> bearing() const;
  // The shadow's length per unit of the caster's height; none for a sun at 0.5 degrees or lower.
  std::optional<double> reach() const;
  bool operator==(const Drawing&) const = default;

 private:
  std::string kind_;
  std::string day_;
  std::string time_;
  std::optional<Sun> sun_;
};

// One layout the run puts in the Layout Book, or one 3D model it builds.
class Sheet {
 public:
  struct Members {
    std::string study;
    std::string glyph{};
    std::string number{};  // "SA.01"; empty for a model
    std::string kind;
    std::string day{};     // a model's extent for a model without a day
    std::string storey{};  // the storey a set per storey is for; empty for the others
    std::vector<Drawing> drawings;
    int cells = 1;
    int part = 1;
    int parts = 1;
    std::string job{};
    std::string scale{};  // empty: no scale
    bool paper = true;
  };

  explicit Sheet(Members members) : m_(std::move(members)) {}

  const std::string& study() const { return m_.study; }
  const std::string& glyph() const { return m_.glyph; }
  const std::string& number() const { return m_.number; }
  const std::string& kind() const { return m_.kind; }
  const std::string& day() const { return m_.day; }
  const std::string& storey() const { return m_.storey; }
  const std::vector<Drawing>& drawings() const { return m_.drawings; }
  int cells() const { return m_.cells; }
  int part() const { return m_.part; }
  int parts() const { return m_.parts; }
  const std::string& job() const { return m_.job; }
  const std::string& scale() const { return m_.scale; }
  bool paper() const { return m_.paper; }

  // The drawings' times: empty, the one time, or first-last.
  std::string time() const;
  int empty() const;
  std::optional<double> azimuth() const;
  std::optional<double> elevation() const;
  std::optional<double> bearing() const;
  std::optional<double> reach() const;

 private:
  Members m_;
};

// Every sheet and model the ticked studies make, in the order the run makes them.
std::vector<Sheet> planned(const Settings& settings, const ProjectOptions& project);

// The sun on that day at that clock time at the project's location, or none when
// anything of it cannot be read.
std::optional<Sun> sun_at(std::string_view day, std::string_view clock, const Settings& settings,
                          const ProjectOptions& project);

// The Sheets row as "one", "two" or "each"; the fallback when blank or unreadable.
std::string sheet_mode(const Settings& settings, std::string_view fallback);

// A field's times as HH:MM, or the fallback's when it names none.
std::vector<std::string> clocks(std::string_view field, const std::vector<std::string>& fallback);

// Every whole hour of the communal window, 09:00 to 15:00 when it does not read.
std::vector<std::string> window_clocks(const Settings& settings);

// The storeys the communal study's Zones stand on, by name, lowest first; empty when
// the project read tells none.
std::vector<std::string> communal_storeys(const Settings& settings, const ProjectOptions& project);

// "21 Jun" for winter; a day that does not read comes back unchanged.
std::string sheet_day(std::string_view day);

}  // namespace quembra::app
