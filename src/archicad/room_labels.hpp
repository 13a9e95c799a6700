// Room labels matched to apartment Zones. One Zone covers a whole apartment and
// its rooms are placed label objects carrying a short code; the living room is
// known only from that code. Labels join a zone on their own storey only:
// hotlink masters sit on far storeys at exactly the plan position of the placed
// units, and position alone would credit each apartment with their rooms too.
#pragma once

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archicad/library_objects.hpp"
#include "archicad/zones.hpp"

namespace quembra::archicad {

inline constexpr std::string_view ROOM_LABEL_PART = "Room Name and Size Label";
inline constexpr std::string_view ROOM_NAME_PARAMETER = "room_txt";
// Labels are annotation, placed where they read well, so strict containment
// misses many of them, living rooms included.
inline constexpr double DEFAULT_TOLERANCE_M = 0.5;

struct RoomCode {
  std::string_view code;
  std::string_view kind;
};

// The known codes in order; B is a bathroom, not a bedroom.
inline constexpr RoomCode ROOM_VOCABULARY[] = {
    {"L/D", "living/dining"},
    {"L", "living"},
    {"LIV", "living"},
    {"LIVING", "living"},
    {"LD", "living/dining"},
    {"L/K/D", "living/kitchen/dining"},
    {"K", "kitchen"},
    {"K/D", "kitchen/dining"},
    {"D", "dining"},
    {"B", "bathroom"},
    {"B1", "bedroom"},
    {"B2", "bedroom"},
    {"B3", "bedroom"},
    {"B4", "bedroom"},
    {"BED", "bedroom"},
    {"EN", "ensuite"},
    {"BATH", "bathroom"},
    {"WC", "toilet"},
    {"LY", "laundry"},
    {"ST", "study"},
    {"S", "storage"},
    {"UT", "utility"},
    {"MULTI ROOM", "multi-purpose"},
    {"BALC", "balcony"},
    {"TER", "terrace"},
};

// The codes whose kind contains "living", in vocabulary order.
const std::vector<std::string>& LIVING_ROOM_CODES();
// Codes an apartment should hold at most once.
inline constexpr std::string_view UNIQUE_ROOM_CODES[] = {"B",   "K",      "L",   "EN",  "LD",   "LY",
                                                         "LIV", "LIVING", "K/D", "L/D", "L/K/D"};

class RoomLabel {
 public:
  RoomLabel(std::string guid, std::string_view code, double x, double y,
            std::optional<long long> storey_index = std::nullopt, double width_m = 0.0, double depth_m = 0.0,
            double angle = 0.0);

  const std::string& guid() const { return guid_; }
  const std::string& code() const { return code_; }  // trimmed, upper-cased
  double x() const { return x_; }
  double y() const { return y_; }
  const std::optional<long long>& storey_index() const { return storey_index_; }
  double width_m() const { return width_m_; }
  double depth_m() const { return depth_m_; }
  double angle() const { return angle_; }  // radians

  PlanPoint point() const { return {x_, y_}; }
  double area_m2() const { return width_m_ * depth_m_; }
  // The room's floor rectangle with its corner, not its centre, at the origin,
  // which is why labels sit on zone outlines; empty without a positive size.
  std::vector<PlanPoint> footprint() const;

 private:
  std::string guid_;
  std::string code_;
  double x_;
  double y_;
  std::optional<long long> storey_index_;
  double width_m_;
  double depth_m_;
  double angle_;
};

// Code -> count, most first, ties in the order first met.
using Tally = std::vector<std::pair<std::string, int>>;
Tally tally(const std::vector<std::string>& codes);
// The first `limit` entries as "{code} x{count}" joined by ", ".
std::string tally_text(const Tally& t, std::size_t limit);

struct Duplicate {
  std::string zone_guid;
  std::string code;
  int count;
};

class RoomMatch {
 public:
  using ByZone = std::vector<std::pair<std::string, std::vector<RoomLabel>>>;
  RoomMatch(ByZone by_zone, std::vector<RoomLabel> unplaced, std::vector<std::string> zones_without_rooms,
            std::vector<RoomLabel> missed_on_live_storeys, std::vector<Duplicate> duplicated,
            std::vector<RoomLabel> inside_several, std::vector<std::pair<RoomLabel, double>> reached_for,
            double tolerance_m, std::map<std::string, std::optional<long long>> storey_of)
      : by_zone_(std::move(by_zone)),
        unplaced_(std::move(unplaced)),
        zones_without_rooms_(std::move(zones_without_rooms)),
        missed_on_live_storeys_(std::move(missed_on_live_storeys)),
        duplicated_(std::move(duplicated)),
        inside_several_(std::move(inside_several)),
        reached_for_(std::move(reached_for)),
        tolerance_m_(tolerance_m),
        storey_of_(std::move(storey_of)) {}

  // Zone GUID -> its labels; zones in the order they first received one.
  const ByZone& by_zone() const { return by_zone_; }
  const std::vector<RoomLabel>& unplaced() const { return unplaced_; }
  const std::vector<std::string>& zones_without_rooms() const { return zones_without_rooms_; }
  // Unplaced labels on a storey that carries at least one zone.
  const std::vector<RoomLabel>& missed_on_live_storeys() const { return missed_on_live_storeys_; }
  const std::vector<Duplicate>& duplicated() const { return duplicated_; }
  const std::vector<RoomLabel>& inside_several() const { return inside_several_; }
  // Labels matched from outside their zone, with the distance in metres.
  const std::vector<std::pair<RoomLabel, double>>& reached_for() const { return reached_for_; }
  double tolerance_m() const { return tolerance_m_; }
  const std::map<std::string, std::optional<long long>>& storey_of() const { return storey_of_; }

  std::size_t matched() const;
  Tally codes() const;
  Tally unplaced_codes() const;
  // Unplaced codes, in their tally's order, that no matched label has.
  std::vector<std::string> missing_kinds() const;

  // The report, lines joined by new lines.
  std::string describe() const;

 private:
  ByZone by_zone_;
  std::vector<RoomLabel> unplaced_;
  std::vector<std::string> zones_without_rooms_;
  std::vector<RoomLabel> missed_on_live_storeys_;
  std::vector<Duplicate> duplicated_;
  std::vector<RoomLabel> inside_several_;
  std::vector<std::pair<RoomLabel, double>> reached_for_;
  double tolerance_m_;
  std::map<std::string, std::optional<long long>> storey_of_;
};

// The code, trimmed and upper-cased, is a living-room code or one of the extra
// codes; extra codes only add.
bool is_living_room(std::string_view code, const std::vector<std::string>& extra = {});

// Codes outside the vocabulary, most frequent first.
std::vector<std::string> unknown_codes(const std::vector<RoomLabel>& labels);

// Objects whose part name contains `part` (case folded), with the parameter's
// value as the code; a blank code drops the object.
std::vector<RoomLabel> room_labels(const std::vector<LibraryObject>& objects, std::string_view part = ROOM_LABEL_PART,
                                   std::string_view parameter = ROOM_NAME_PARAMETER);

// Unsigned shoelace area; 0 below three corners.
double polygon_area(const std::vector<PlanPoint>& corners);
// 0 inside, else the distance to the nearest edge; infinite below three corners.
double distance_to_polygon(PlanPoint point, const std::vector<PlanPoint>& corners);
// Half-open crossing test: a label on a shared wall belongs to exactly one side.
bool point_in_polygon(PlanPoint point, const std::vector<PlanPoint>& corners);

RoomMatch match_rooms(const std::vector<ArchicadZone>& zones, const std::vector<RoomLabel>& labels,
                      double tolerance_m = DEFAULT_TOLERANCE_M);

}  // namespace quembra::archicad
