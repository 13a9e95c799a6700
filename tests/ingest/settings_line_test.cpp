/*
 * Pins the one-line text in which a run repeats its settings, for the scene and the massing
 * configuration, and then the rules that choose what a massing run measures. Each table row builds
 * a configuration with a few fields set and gives the full line expected from describe(). Fields
 * left out keep their defaults, so a changed default shows up here as a changed line. The last
 * test asks the configuration directly which surfaces and spacing it will use, which is the
 * behaviour behind some of the wording.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ingest/massing_config.hpp"
#include "ingest/scene_config.hpp"

namespace quembra::ingest {
namespace {

// The rows go from defaults alone to nearly everything set, because several settings replace or
// hide the text of others. In the third row the opening suffix takes the place of the living room
// names, and the open space zones take the place of the slab prefix.
TEST(SceneSettingsLine, EchoesEverySetting) {
  const std::string tz = "Australia/Sydney";
  // Lengths given in metres are partly printed in whole millimetres: 0.25 becomes 250 mm, and
  // 0.0125, which is 12.5 mm, prints as 12 mm. An empty list of living room names reads as all
  // spaces.
  const struct {
    SceneConfig config;
    // The exact text matters down to the quotes: an entry holding an apostrophe is put in double
    // quotes, others in single ones. Class names lose their Ifc prefix, so IfcDoor and Plate print
    // as Door/Plate. A floor patch spacing of 0 prints no patch entry at all.
    const char* line;
  } cases[] = {
      {SceneConfig{.timezone = tz},
       "timezone Australia/Sydney | living rooms matched by [Living Room] | private open space from slabs by prefix "
       "['Balcony'] | grid 200 mm | surface offset 50 mm | open space at 1 m | context radius unlimited | "
       "vegetation excluded"},
      {SceneConfig{.timezone = tz, .living_room_space_names = {}, .grid_spacing_m = 0.25, .surface_offset_m = 0.0125},
       "timezone Australia/Sydney | living rooms matched by [all spaces] | private open space from slabs by prefix "
       "['Balcony'] | grid 250 mm | surface offset 12 mm | open space at 1 m | context radius unlimited | "
       "vegetation excluded"},
      {SceneConfig{.timezone = tz,
                   .living_room_space_names = {"Living", "Wohnen"},
                   .livable_opening_suffix = "_L",
                   .apartment_zone_layers = {"Zones | Units"},
                   .apartment_zone_names = {"A01"},
                   .apartment_storeys = {"Level 1", "Level 2"},
                   .open_space_zone_layers = {"Zones | POS"},
                   .open_space_zone_names = {"Terrace"},
                   .floor_patch_spacing_m = 0.25,
                   .exclude_below_m = -2.0,
                   .exclude_above_m = 45.5,
                   .context_layers = {"Site's context"},
                   .open_space_height_m = 1.2,
                   .context_radius_m = 150.0,
                   .include_vegetation = true},
       "timezone Australia/Sydney | living rooms matched by [openings whose ID ends '_L' (Window/Door)] | apartment "
       "zones on layers ['Zones | Units'] | named ['A01'] | on storeys ['Level 1', 'Level 2'] | context layers "
       "[\"Site's context\"] | private open space from zones on layers ['Zones | POS'] named ['Terrace'] | grid 200 "
       "mm | surface offset 50 mm | open space at 1.2 m | context radius 150 m | floor patch at 0.25 m | geometry "
       "outside -2..45.5 m dropped | vegetation included"},
      {SceneConfig{.timezone = tz,
                   .livable_opening_suffix = "L",
                   .livable_opening_classes = {"IfcDoor", "Plate"},
                   .floor_patch_spacing_m = 0.0,
                   .exclude_above_m = 30.0},
       "timezone Australia/Sydney | living rooms matched by [openings whose ID ends 'L' (Door/Plate)] | private open "
       "space from slabs by prefix ['Balcony'] | grid 200 mm | surface offset 50 mm | open space at 1 m | context "
       "radius unlimited | geometry above 30 m dropped | vegetation excluded"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.config.describe(), c.line);
}

// The second row relies on zone layers alone to bring in the note that site surfaces are not
// assessed, while the third names a zone but switches both surfaces on explicitly, and the note
// disappears.
TEST(MassingSettingsLine, EchoesEverySetting) {
  const std::string tz = "Australia/Sydney";
  const struct {
    MassingConfig config;
    // An unset ground level prints as auto. A zone height of 0 is a real value and prints as 0 m,
    // where leaving it out gives 1 m. Once zones are chosen, an empty layer or name list is still
    // printed as [], but storeys appear just when given.
    const char* line;
  } cases[] = {
      {MassingConfig{.timezone = tz},
       "timezone Australia/Sydney | facade grid 1 m | ground grid 1 m | surface offset 50 mm | facade = faces within "
       "30 deg of vertical | context prefixes ['Context'] | ground level auto (lowest), margin 10 m | vegetation "
       "excluded"},
      {MassingConfig{.timezone = tz,
                     .exclude_below_m = 2.0,
                     .subject_layers = {"Massing"},
                     .context_layers = {"Neighbours", "Trees"},
                     .facade_spacing_m = 0.5,
                     .ground_level_m = 12.5,
                     .ground_margin_m = 20.0,
                     .zone_layers = {"COS"},
                     .zone_storeys = {"Roof"},
                     .zone_height_m = 0.0},
       "timezone Australia/Sydney | facade grid 0.5 m | ground grid 1 m | surface offset 50 mm | facade = faces "
       "within 30 deg of vertical | subject layers ['Massing'] | context prefixes ['Context'] or layers "
       "['Neighbours', 'Trees'] | ground level 12.5 m, margin 20 m | site surfaces not assessed, this run measures "
       "its Zones | zone surface on layers ['COS'] named [] on ['Roof'] at 0 m | geometry below 2 m dropped | "
       "vegetation excluded"},
      {MassingConfig{.timezone = tz, .assess_facade = true, .assess_ground = true, .zone_names = {"Courtyard"}},
       "timezone Australia/Sydney | facade grid 1 m | ground grid 1 m | surface offset 50 mm | facade = faces within "
       "30 deg of vertical | context prefixes ['Context'] | ground level auto (lowest), margin 10 m | zone surface on "
       "layers [] named ['Courtyard'] at 1 m | vegetation excluded"},
      {MassingConfig{.timezone = tz, .assess_ground = false},
       "timezone Australia/Sydney | facade grid 1 m | ground grid 1 m | surface offset 50 mm | facade = faces within "
       "30 deg of vertical | context prefixes ['Context'] | ground level auto (lowest), margin 10 m | site surfaces "
       "not assessed, this run measures its Zones | vegetation excluded"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.config.describe(), c.line);
}

// The two assess switches have three states: unset follows from whether zones are named, and an
// explicit value overrides that for its own surface alone.
TEST(MassingConfig, NamingZonesTurnsOffTheSiteSurfaces) {
  const MassingConfig plain{.timezone = "UTC"};
  EXPECT_TRUE(plain.measures_facade() && plain.measures_ground());
  const MassingConfig zones{.timezone = "UTC", .zone_layers = {"COS"}};
  EXPECT_FALSE(zones.measures_facade() || zones.measures_ground());
  // Asking for the ground brings back the ground and leaves the facade off, because its switch is
  // still unset and a zone is named.
  const MassingConfig forced{.timezone = "UTC", .assess_ground = true, .zone_names = {"Yard"}};
  EXPECT_FALSE(forced.measures_facade());
  EXPECT_TRUE(forced.measures_ground());
  // A zone spacing of 0 falls back to the ground spacing, here its default of 1. The extra
  // parentheses are needed because the preprocessor would otherwise split the macro argument at
  // the commas inside the braces.
  EXPECT_EQ((MassingConfig{.timezone = "UTC", .zone_spacing_m = 0.0}.zone_spacing_used_m()), 1.0);
  // An unset zone spacing follows the ground spacing too, so 2.0 comes through.
  EXPECT_EQ((MassingConfig{.timezone = "UTC", .ground_spacing_m = 2.0}.zone_spacing_used_m()), 2.0);
  EXPECT_EQ((MassingConfig{.timezone = "UTC", .zone_spacing_m = 0.5}.zone_spacing_used_m()), 0.5);
}

}  // namespace
}  // namespace quembra::ingest
