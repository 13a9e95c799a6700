// Room labels joined to apartment zones: the geometry, the match and its report.
#include <gtest/gtest.h>

#include <cmath>

#include "archicad/room_labels.hpp"

namespace quembra::archicad {
namespace {

// Checks the room vocabulary, the polygon helpers, the joining of room labels to apartment zones
// and the text report on that join. Square outlines and hand-placed labels keep every distance
// easy to work out. match_rooms considers zones on the label's own storey, prefers the smallest
// one containing the point, and otherwise reaches for a zone within a tolerance, 0.5 m by default.
// The RoomMatch it returns holds the placed and unplaced labels, and describe() turns them into
// the report.
std::vector<PlanPoint> square(double x, double y, double side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// The guid is passed twice, so results that name a zone by guid read as the nickname used in the
// test. A storey of nullopt stands for a zone that carries none.
ArchicadZone zone(const std::string& guid, std::vector<PlanPoint> outline, std::optional<long long> storey = 0) {
  return ArchicadZone(guid, "Unit", guid, storey, std::move(outline));
}

// Width and depth default to zero, which counts as no size. Two labels with the same code also get
// the same guid, yet the tests expect both to be counted.
RoomLabel label(const std::string& code, double x, double y, std::optional<long long> storey = 0, double w = 0.0,
                double d = 0.0) {
  return RoomLabel("L-" + code, code, x, y, storey, w, d);
}

TEST(RoomVocabulary, OrderAndDerivedSets) {
  std::vector<std::string> codes;
  for (const RoomCode& r : ROOM_VOCABULARY) codes.emplace_back(r.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"L/D", "L",  "LIV", "LIVING", "LD",         "L/K/D", "K",  "K/D",  "D",
                                             "B",   "B1", "B2",  "B3",     "B4",         "BED",   "EN", "BATH", "WC",
                                             "LY",  "ST", "S",   "UT",     "MULTI ROOM", "BALC",  "TER"}));
  // Index 9 is the bare B, which is a bathroom; the numbered codes B1 to B4 follow it.
  EXPECT_EQ(ROOM_VOCABULARY[9].kind, "bathroom");
  EXPECT_EQ(LIVING_ROOM_CODES(), (std::vector<std::string>{"L/D", "L", "LIV", "LIVING", "LD", "L/K/D"}));
  // Case and surrounding blanks are ignored, in the label's code and in the extra codes alike.
  EXPECT_TRUE(is_living_room("  l/d "));
  EXPECT_FALSE(is_living_room("LOUNGE"));
  EXPECT_TRUE(is_living_room("lounge", {" Lounge"}));
  EXPECT_TRUE(is_living_room("L", {"LOUNGE"})) << "extra codes only add";
}

TEST(RoomGeometry, FootprintFromTheCornerAndPolygonTests) {
  // A quarter turn about the corner (10, 5): the width of 4 now runs up to (10, 9) and the depth
  // of 3 runs left to x = 7. Rotation about the centre would give other corners.
  const RoomLabel turned("g", "K", 10.0, 5.0, 0, 4.0, 3.0, std::acos(-1.0) / 2);
  const auto corners = turned.footprint();
  ASSERT_EQ(corners.size(), 4u);
  const std::vector<PlanPoint> expected = {{10, 5}, {10, 9}, {7, 9}, {7, 5}};
  for (std::size_t i = 0; i < 4; ++i) {
    // The cosine of a quarter turn is not exactly zero in floating point, so the corners are
    // compared with a small tolerance.
    EXPECT_NEAR(corners[i][0], expected[i][0], 1e-12) << i;
    EXPECT_NEAR(corners[i][1], expected[i][1], 1e-12) << i;
  }
  EXPECT_TRUE(RoomLabel("g", "K", 0, 0, 0, 0.0, 3.0).footprint().empty());
  EXPECT_DOUBLE_EQ(polygon_area(square(0, 0, 3)), 9.0);
  // Two points enclose nothing. Zero area, infinite distance and no containment together keep such
  // an outline from ever winning a label, whatever the tolerance.
  EXPECT_EQ(polygon_area({{0, 0}, {1, 1}}), 0.0);
  EXPECT_TRUE(std::isinf(distance_to_polygon({0, 0}, {{0, 0}, {1, 1}})));
  EXPECT_FALSE(point_in_polygon({0, 0}, {{0, 0}, {1, 1}}));
  EXPECT_DOUBLE_EQ(distance_to_polygon({1, 1}, square(0, 0, 2)), 0.0);
  EXPECT_DOUBLE_EQ(distance_to_polygon({5, 1}, square(0, 0, 2)), 3.0);
  EXPECT_DOUBLE_EQ(distance_to_polygon({1, -0.5}, square(0, 0, 2)), 0.5) << "the closing edge counts";
  // A shared wall, and a shared corner: each point belongs to exactly one of the neighbours.
  const auto left = square(0, 0, 2), right = square(2, 0, 2), above = square(0, 2, 2), diagonal = square(2, 2, 2);
  // The first two points lie on a wall between two squares and the third on the corner of all
  // four. Adding up the answers must give 1: with 0 a label on a wall would belong nowhere, with 2
  // it could belong to two apartments.
  for (const PlanPoint p : {PlanPoint{2, 1}, PlanPoint{1, 2}, PlanPoint{2, 2}}) {
    const int owners = point_in_polygon(p, left) + point_in_polygon(p, right) + point_in_polygon(p, above) +
                       point_in_polygon(p, diagonal);
    EXPECT_EQ(owners, 1) << p[0] << "," << p[1];
  }
}

TEST(RoomMatching, StoreysToleranceNestingAndDuplicates) {
  const std::vector<ArchicadZone> zones = {zone("big", square(0, 0, 10)), zone("unit", square(1, 1, 3)),
                                           zone("east", square(20, 0, 5)), zone("empty", square(40, 0, 5)),
                                           zone("upper", square(0, 0, 10), 1)};
  const std::vector<RoomLabel> labels = {
      label("K", 2, 2),       label("K", 2.5, 2.5),  // both inside the unit nested in the big zone
      label("B1", 5, 5),      label("B1", 6, 6),     // B1 is not unique
      label("L", 25.4, 2),                           // 0.4 m outside east
      label("ST", 25.6, 2),                          // 0.6 m outside: unplaced, on a live storey
      label("BALC", 2, 2, 9),                        // a master's storey: unplaced, not missed
  };
  const RoomMatch m = match_rooms(zones, labels);
  ASSERT_EQ(m.by_zone().size(), 3u);
  // The unit comes first although big is listed before it: this follows the labels, whose first
  // entry falls in the unit. Its area of 9 beats the 100 of the zone around it.
  EXPECT_EQ(m.by_zone()[0].first, "unit");
  EXPECT_EQ(m.by_zone()[0].second.size(), 2u);
  EXPECT_EQ(m.by_zone()[1].first, "big");
  EXPECT_EQ(m.by_zone()[2].first, "east");
  EXPECT_EQ(m.matched(), 5u);
  EXPECT_EQ(m.inside_several().size(), 2u);
  ASSERT_EQ(m.reached_for().size(), 1u);
  EXPECT_NEAR(m.reached_for()[0].second, 0.4, 1e-9);
  ASSERT_EQ(m.unplaced().size(), 2u);
  // Storey 0 has zones, so ST is a real miss there. Storey 9 has none, so BALC is unplaced without
  // being counted as missed.
  ASSERT_EQ(m.missed_on_live_storeys().size(), 1u);
  EXPECT_EQ(m.missed_on_live_storeys()[0].code(), "ST");
  // The upper zone has the same outline as big but lies on storey 1, so no label from storey 0 may
  // reach it.
  EXPECT_EQ(m.zones_without_rooms(), (std::vector<std::string>{"empty", "upper"}));
  // K twice in one unit is reported, while B1 twice in big is not, as only some codes are expected
  // once per apartment.
  ASSERT_EQ(m.duplicated().size(), 1u);
  EXPECT_EQ(m.duplicated()[0].zone_guid, "unit");
  EXPECT_EQ(m.duplicated()[0].code, "K");
  EXPECT_EQ(m.duplicated()[0].count, 2);
  EXPECT_EQ(m.missing_kinds(), (std::vector<std::string>{"ST", "BALC"}));
  const RoomMatch strict = match_rooms(zones, labels, 0.0);
  // Without tolerance the L label, 0.4 m outside east, joins ST and BALC among the unplaced.
  EXPECT_EQ(strict.unplaced().size(), 3u) << "a tolerance of 0 requires containment";
}

// Zones and labels that carry no storey meet on a storey of their own.
TEST(RoomMatching, StoreylessLabelsMissedAmongStoreylessZones) {
  const std::optional<long long> none;
  const std::vector<ArchicadZone> zones = {zone("flat", square(0, 0, 10), none), zone("kept", square(20, 0, 5))};
  // ST lies 5 m outside the flat and, like the flat, has no storey, so it counts as missed on a
  // live storey. BALC is on storey 7, where no zone exists, and is merely unplaced.
  const std::vector<RoomLabel> labels = {label("K", 2, 2, none), label("K", 3, 3, none), label("ST", 15, 2, none),
                                         label("L", 22, 2), label("BALC", 2, 2, 7)};
  const RoomMatch m = match_rooms(zones, labels);
  ASSERT_EQ(m.missed_on_live_storeys().size(), 1u);
  EXPECT_EQ(m.missed_on_live_storeys()[0].code(), "ST");
  EXPECT_EQ(m.unplaced().size(), 2u);
  const std::string text = m.describe();
  EXPECT_NE(text.find("\n  1 of them sit on storeys that DO carry apartments: ST x1. Those are not masters"),
            std::string::npos)
      << text;
  // Everything after the last newline is the duplicates line, which has to say "storey unknown" in
  // place of a number.
  EXPECT_EQ(text.substr(text.rfind('\n') + 1), "    storey unknown: K x2") << text;
}

TEST(RoomMatching, TallyAndUnknownCodes) {
  // B1 and K tie at two and stay in order of first appearance.
  EXPECT_EQ(tally({"B1", "K", "K", "B1", "L"}), (Tally{{"B1", 2}, {"K", 2}, {"L", 1}}));
  const std::vector<RoomLabel> labels = {label("LOUNGE", 0, 0), label("K", 0, 0), label("GYM", 0, 0),
                                         label("GYM", 0, 0)};
  // K is in the vocabulary and drops out; GYM occurs twice but is listed once.
  EXPECT_EQ(unknown_codes(labels), (std::vector<std::string>{"GYM", "LOUNGE"}));
}

TEST(RoomLabelObjects, PartNameAndCodeParameter) {
  // Only the first object yields a label: part name and parameter name match in any case, and "
  // l/d " is trimmed and upper-cased. The others fail on a blank text, a part that is no room
  // label, and a missing parameter.
  const std::vector<LibraryObject> objects = {
      LibraryObject("a", "ROOM NAME AND SIZE LABEL 26", {1, 2, 3}, {4, 5, 0}, 0.5, 2, 7, {{"ROOM_TXT", " l/d "}}),
      LibraryObject("b", "Room Name and Size Label 26", {0, 0, 0}, {}, 0, 2, 7, {{"room_txt", "   "}}),
      LibraryObject("c", "Door 26", {0, 0, 0}, {}, 0, 2, 7, {{"room_txt", "K"}}),
      LibraryObject("d", "Room Name and Size Label 26", {0, 0, 0}),
  };
  const auto labels = room_labels(objects);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].guid(), "a");
  EXPECT_EQ(labels[0].code(), "L/D");
  EXPECT_EQ(labels[0].storey_index(), 2);
  EXPECT_DOUBLE_EQ(labels[0].area_m2(), 20.0);
  EXPECT_DOUBLE_EQ(labels[0].angle(), 0.5);
}

TEST(RoomMatchReport, EveryLineInItsOrder) {
  const std::vector<ArchicadZone> zones = {zone("big", square(0, 0, 10)), zone("unit", square(1, 1, 3)),
                                           zone("east", square(20, 0, 5)), zone("empty", square(40, 0, 5)),
                                           zone("upper", square(0, 0, 10), std::nullopt)};
  // The B labels lie 0.1, 0.3 and 0.2 m outside east, deliberately unsorted: the median is 0.20,
  // whereas the middle entry as listed would give 0.30. The unit gets 2 rooms, big 1 and east 3,
  // hence min 1, median 2, max 3. The four rooms without a size are the second K and the three B
  // labels; the unplaced ones are not counted there.
  const std::vector<RoomLabel> labels = {
      label("K", 2, 2, 0, 3.0, 2.5), label("K", 2.5, 2.5), label("L", 5, 5, 0, 4.0, 5.0), label("B1", 25.1, 2),
      label("B2", 25.3, 2),          label("B3", 25.2, 3), label("ST", 25.6, 2),          label("BALC", 2, 2, 9)};
  // Comparing the whole text fixes the order of the lines as well as their wording.
  EXPECT_EQ(
      match_rooms(zones, labels).describe(),
      "matched 6 room labels into 3 of 5 apartments\n"
      "  rooms found: K x2, L x1, B1 x1, B2 x1, B3 x1\n"
      "  2 rooms carry a size, L the largest at 4.0 x 5.0 m (20.0 m2) -- check that against a plan\n"
      "  4 rooms report no size, so their floor cannot be sampled\n"
      "  3 of those sat outside their apartment and were matched within the 0.5 m tolerance: B1 x1, B2 x1, B3 x1\n"
      "    by 0.10 m to 0.30 m, median 0.20 m\n"
      "  rooms per apartment: min 1, median 2, max 3\n"
      "  2 labels fell inside no apartment on their own storey. Hotlink masters sit at the same X and Y as the "
      "units they came from, so this is where they land -- and where they must land, or every apartment would "
      "count its rooms twice.\n"
      "  but 2 room codes appear ONLY among those: ST x1, BALC x1. A code the project has and no apartment "
      "contains means the join is missing a whole category of room, not just the masters.\n"
      "  1 of them sit on storeys that DO carry apartments: ST x1. Those are not masters -- they are placed rooms "
      "falling outside every zone outline, so they are missing from the assessment rather than correctly "
      "excluded from it.\n"
      "  2 apartments contain no room label, so nothing can say which part of them is the living room\n"
      "  2 labels fell inside more than one apartment at once and went to the smallest containing one. "
      "Overlapping zones mean the layer holds two kinds -- unit zones and something larger over them -- and a "
      "run reading both measures some apartments twice.\n"
      "  1 apartments hold more than one of a room that should be unique. A flat has one living room and one "
      "kitchen, so those zones cover more than one dwelling -- the outline spans several flats, or some flats "
      "have no zone and their labels fall to a neighbour:\n"
      "    storey 0: K x2");
  // Lines with nothing to report are left out, so one zone without labels gives just the heading
  // and the line on empty apartments.
  EXPECT_EQ(match_rooms({zone("a", square(0, 0, 1))}, {}).describe(),
            "matched 0 room labels into 0 of 1 apartments\n"
            "  1 apartments contain no room label, so nothing can say which part of them is the living room");
}

}  // namespace
}  // namespace quembra::archicad
