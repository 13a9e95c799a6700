/*
 * Checks how the form's settings become command lines for the child process. Each test fills a
 * Settings, passes it to jobs() with a port and the options read from a project, and compares the
 * resulting labels and argument lists, either whole or word by word. The helpers that jobs()
 * results depend on, such as the day, wait, window and storey rules, are also called directly with
 * tables of typed text. Settings are built up by chained set() calls, and several tests change the
 * same object between two calls to see one option appear or vanish.
 */
#include "app/jobs.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quembra::app {
namespace {

using Args = std::vector<std::string>;

// The storeys are fixed, so the tests that share these options differ in zone layers alone;
// Basement at -1 covers an index below zero.
ProjectOptions with_zone_layers(std::vector<std::string> layers) {
  ProjectOptions::Members members;
  members.project = "Test";
  members.zone_layers = std::move(layers);
  members.storey_indices = {{"Basement", -1}, {"Ground", 0}, {"Level 1", 1}};
  return ProjectOptions(std::move(members));
}

// One layer name holds "Zone." and the other does not, which is what lets the tests tell the
// preferred default layer from the fallback.
const ProjectOptions ZONED = with_zone_layers({"06 | Zone.Units", "Calc.Areas"});

// Where `option` is followed by `value`, or false.
bool sends(const Args& args, const std::string& option, const std::string& value) {
  // Written as i + 1 < size() because size() - 1 would wrap round to a huge number on an empty
  // list.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option && args[i + 1] == value) return true;
  return false;
}

// Compares whole words, so an option sent in the joined form, as in --sheets=--help, is not found
// by asking for --sheets.
bool has(const Args& args, const std::string& word) { return std::find(args.begin(), args.end(), word) != args.end(); }

// Splits an expected command line at blanks, keeping quoted text together. An empty quoted word is
// lost, since only words with text are pushed, so an empty argument has to be checked with sends()
// instead.
Args split(const std::string& line) {
  Args args;
  std::string word;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      // The quote mark itself is left out of the word: "EXISTING ON SITE=A,B" in quotes becomes
      // one argument with its blanks and without quotes.
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      if (!word.empty()) args.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word has no blank after it to push it, so it is added here.
  if (!word.empty()) args.push_back(word);
  return args;
}

// Two ticked days give two jobs that differ in the day alone. The wait of 2.5 minutes goes out as
// 150 seconds, and the layer prefix is trimmed to "14 |".
TEST(Jobs, FacadeOnTwoDaysExactly) {
  Settings s;
  s.set("study_facade", true)
      .set("day_winter", true)
      .set("day_equinox", true)
      .set("layer_prefix", " 14 | ")
      .set("archicad_wait_minutes", "2.5")
      .set("sheets", "Two layouts, half each");
  const std::vector<Job> built = jobs(s, 19723, ZONED);
  ASSERT_EQ(built.size(), 2u);
  const std::string head =
      "massing --timezone Australia/Sydney --port 19723 --timeout 150 --layer-prefix \"14 |\" --export native "
      "--require-layer \"06 | Zone.Units\" --model-bands --no-model-flat --model-grid 0.5 --year 2024";
  // 21 June is the child's default day, so its job carries no --date; the label still names it,
  // because a second day runs beside it.
  EXPECT_EQ(built[0], Job("solar analysis: facade -- 21 June", split(head + " --sheets two")));
  EXPECT_EQ(built[1], Job("solar analysis: facade -- 21 September", split(head + " --date equinox --sheets two")));
}

// Blanks after commas are dropped from the layer lists. Of the three dates, summer and 12-21 are
// the same day, so two are sent. No wait was typed, hence the 1800 seconds.
TEST(Jobs, ShadowsExactly) {
  Settings s;
  s.set("study_shadows", true)
      .set("shadow_layers_existing on site", "A, B")
      .set("shadow_layers_proposed", "20 | Massing")
      .set("shadow_dates", "summer, 12-21, 03-15");
  const std::vector<Job> built = jobs(s, 19723, ZONED);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0], Job("shadow diagram",
                          split("shadows --timezone Australia/Sydney --port 19723 --timeout 1800 --shadow-source "
                                "\"EXISTING ON SITE=A,B\" --shadow-scenario \"PROPOSED=20 | Massing\" --export native "
                                "--draw --sheet --shadow-date 12-21,03-15 --year 2024")));
}

// Each mix row is sent as share,size. The percent sign is dropped from 15%, the emptied size falls
// back to 75, the row with share 0 is left out, and the unreadable abc is passed on with the row's
// own size, 95.
TEST(Jobs, YieldExactly) {
  Settings s;
  s.set("study_yield", true)
      .set("yield_residential_layers", "Massing.Res")
      .set("yield_site_area", "1200")
      .set("site_address", "1 Test St")
      .set("yield_mix_2_bedroom_share", "15%")
      .set("yield_mix_2_bedroom_size", "")
      .set("yield_mix_1_bedroom_share", "0")
      .set("yield_mix_3_bedroom_share", "abc");
  const std::vector<Job> built = jobs(s, 19723, ZONED);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0], Job("area and yield",
                          split("yield --port 19723 --timeout 1800 --residential-layer Massing.Res --site-area 1200 "
                                "--address \"1 Test St\" --unit \"2 Bedroom=15,75\" --unit \"3 Bedroom=abc,95\"")));
  // A site area together with a target FSR makes the address unnecessary, so it is no longer sent;
  // a negative share drops its row just as 0 does.
  s.set("yield_mix_3_bedroom_share", "-5").set("yield_target_fsr", "2.5");
  const Args args = jobs(s, 19723, ZONED)[0].args();
  EXPECT_FALSE(has(args, "--address")) << "site area and target FSR both given";
  EXPECT_FALSE(has(args, "3 Bedroom=-5,95"));
}

// An address of blanks counts as none: the ticked site study yields no job, and the refusal is
// what tells the user why.
TEST(Jobs, NothingTickedAndASiteWithoutAddress) {
  EXPECT_TRUE(jobs(Settings{}, 19723, ZONED).empty());
  Settings s;
  s.set("study_site", true).set("site_address", "   ");
  EXPECT_TRUE(jobs(s, 19723, ZONED).empty());
  EXPECT_EQ(refusal_before_run(s, true, ZONED), "Site analysis is ticked but has no address. Type one in its section.");
}

TEST(Jobs, CustomDaysRunBesideTheTicked) {
  Settings s;
  // 06-21 is recognised as the winter day, the empty piece between the two commas disappears, and
  // a word that is no date is kept as typed.
  s.set("study_facade", true).set("custom_day", "06-21, 03-15,, someday");
  EXPECT_EQ(chosen_days(s), (Args{"winter", "03-15", "someday"}));
  const std::vector<Job> built = jobs(s, 19723, ZONED);
  ASSERT_EQ(built.size(), 3u);
  EXPECT_FALSE(has(built[0].args(), "--date"));
  EXPECT_TRUE(sends(built[1].args(), "--date", "03-15"));
  EXPECT_TRUE(sends(built[2].args(), "--date", "someday"));
  EXPECT_EQ(built[1].label(), "solar analysis: facade -- 03-15");
  EXPECT_EQ(built[2].label(), "solar analysis: facade -- someday");

  // With no day chosen each study still runs once. A single day is not named in the label, unlike
  // the jobs above.
  Settings plain;
  plain.set("study_facade", true).set("study_plans", true);
  const std::vector<Job> single = jobs(plain, 19723, ZONED);
  ASSERT_EQ(single.size(), 2u);
  EXPECT_EQ(single[0].label(), "solar analysis: facade");
  EXPECT_EQ(single[1].label(), "solar analysis: apartments");
  EXPECT_FALSE(has(single[0].args(), "--date"));
}

// Winter, its date and an empty day all send nothing, while 12-21 is turned into the named day
// summer. Anything else is passed on unchanged.
TEST(Jobs, DayArguments) {
  const std::pair<const char*, Args> cases[] = {
      {"", {}},
      {"winter", {}},
      {"equinox", {"--date", "equinox"}},
      {"summer", {"--date", "summer"}},
      {"06-21", {}},
      {"12-21", {"--date", "summer"}},
      {"03-15", {"--date", "03-15"}},
      {"no day", {"--date", "no day"}},
  };
  for (const auto& [day, expected] : cases) EXPECT_EQ(day_args(day), expected) << day;
}

TEST(Jobs, SheetsAndWaits) {
  const std::pair<const char*, Args> sheets[] = {
      {"Two layouts, half each", {"--sheets", "two"}},
      {"A layout per drawing", {"--sheets", "each"}},
      {" each ", {"--sheets", "each"}},
      {"", {}},
  };
  for (const auto& [text, expected] : sheets) EXPECT_EQ(sheet_args(Settings().set("sheets", text)), expected) << text;
  // Minutes are multiplied by 60: 2.5 gives 150 and 0.01 gives 0.6. Text that is no number, zero
  // and negative values fall back to 1800, which is 30 minutes.
  const std::pair<const char*, const char*> waits[] = {
      {"abc", "1800"}, {"0", "1800"},  {"-3", "1800"},  {"", "1800"},
      {"2.5", "150"},  {"30", "1800"}, {"0.01", "0.6"}, {" 45 ", "2700"},
  };
  for (const auto& [text, expected] : waits)
    EXPECT_EQ(wait_seconds(Settings().set("archicad_wait_minutes", text)), expected) << text;
}

// The facade and communal jobs require the zone layers by default; the apartments job, built[1],
// must not.
TEST(Jobs, ZoneLayerDefaultsOnlyForFacadeAndCommunal) {
  Settings s;
  s.set("study_facade", true).set("study_plans", true).set("study_communal", true);
  const std::vector<Job> built = jobs(s, 19723, ZONED);
  ASSERT_EQ(built.size(), 3u);
  EXPECT_TRUE(sends(built[0].args(), "--require-layer", "06 | Zone.Units"));
  EXPECT_FALSE(has(built[0].args(), "Calc.Areas"));
  EXPECT_FALSE(has(built[1].args(), "--require-layer"));
  EXPECT_TRUE(sends(built[2].args(), "--require-layer", "06 | Zone.Units"));
  // With no layer named "Zone." every zone layer is taken. The match respects case and may sit
  // inside the name, so "A Zone.x" is taken and "zone.y" is not.
  EXPECT_EQ(zone_defaults(with_zone_layers({"Calc.Areas", "Rooms"})), (Args{"Calc.Areas", "Rooms"}));
  EXPECT_EQ(zone_defaults(with_zone_layers({"A Zone.x", "zone.y"})), (Args{"A Zone.x"}));
}

TEST(Jobs, OpenSpaceOnlyWhenItSaysSomething) {
  Settings s;
  // Balconies on the apartment layer with no names to tell them apart add nothing to the command;
  // a name or a different layer does.
  s.set("study_plans", true).set("apartment_layer", "06 | Zone.Units").set("balcony_layer", "06 | Zone.Units");
  EXPECT_FALSE(has(jobs(s, 19723, ZONED)[0].args(), "--open-space-zone-layer"));
  s.set("balcony_names", "BY");
  EXPECT_TRUE(sends(jobs(s, 19723, ZONED)[0].args(), "--open-space-zone-name", "BY"));
  s.set("balcony_names", "").set("balcony_layer", "07 | Zone.Balconies");
  EXPECT_TRUE(sends(jobs(s, 19723, ZONED)[0].args(), "--open-space-zone-layer", "07 | Zone.Balconies"));
}

// The flags are the union of the kinds listed: the sun picture sets the first, the heat map the
// second, the apartment total the third. Empty or unknown text sets all three, so a run is not
// left with nothing to draw.
TEST(Jobs, PlanKindsSteerTheApartmentAndCommunalJobs) {
  struct Case {
    const char* kinds;
    PlanKinds expected;
  };
  const Case cases[] = {
      {"", {true, true, true}},
      {"nonsense", {true, true, true}},
      {"Floor heat map", {false, true, false}},
      {"Sun at each time", {true, false, false}},
      {"Bands by hour", {false, true, true}},
      {"Bands and times", {true, true, true}},
      {"Apartment total, Sun at each time", {true, false, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(plan_kinds(Settings().set("plan_kinds", c.kinds)), c.expected) << c.kinds;

  Settings s;
  // The instants stay set through both halves, so their absence under the heat map comes from the
  // chosen kind, not from an empty field.
  s.set("study_plans", true).set("study_communal", true).set("plan_instants", "09:00, 12:00");
  s.set("plan_kinds", "Floor heat map");
  std::vector<Job> built = jobs(s, 19723, ZONED);
  EXPECT_TRUE(has(built[0].args(), "--no-draw"));
  EXPECT_TRUE(has(built[0].args(), "--plan-bands"));
  EXPECT_FALSE(has(built[0].args(), "--plan-instant"));
  EXPECT_FALSE(has(built[1].args(), "--zone-hourly"));
  EXPECT_FALSE(has(built[1].args(), "--no-zone-bands"));
  s.set("plan_kinds", "Sun at each time");
  built = jobs(s, 19723, ZONED);
  // 12:00 is the second instant typed; finding it directly after an option shows it is not joined
  // to 09:00 in one value.
  EXPECT_TRUE(sends(built[0].args(), "--plan-instant", "12:00"));
  EXPECT_TRUE(has(built[1].args(), "--zone-hourly"));
  EXPECT_TRUE(has(built[1].args(), "--no-zone-bands"));
}

// Two parts split by a lower-case "to" or by "-" are needed, and they are returned as typed. One
// part, three parts or a capital TO gives an empty pair.
TEST(Jobs, CommunalWindow) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"08:00 to 15:00", "08:00", "15:00"},
      {"8-3", "8", "3"},
      {"9 TO 3", "", ""},
      {"9-", "", ""},
      {"1-2-3", "", ""},
      {"", "", ""},
  };
  for (const auto& [text, start, end] : cases) {
    EXPECT_EQ(communal_window(Settings().set("communal_window", text)),
              std::make_pair(std::string(start), std::string(end)))
        << text;
  }
}

TEST(Jobs, ShadowDaysAndStorey) {
  Settings s;
  // The ticked day comes first and swallows the typed winter, and 3-15 is the same day as 03-15,
  // so four typed entries add two. With nothing chosen the list is not empty but holds 06-21.
  s.set("shadow_day_winter", true).set("shadow_dates", "winter, 03-15, 3-15, never");
  EXPECT_EQ(shadow_days(s), (Args{"06-21", "03-15", "never"}));
  EXPECT_EQ(shadow_days(Settings{}), (Args{"06-21"}));

  // An exact storey name becomes its index. Any other text, even one differing in case alone, is
  // sent as typed, which also lets an index be typed directly.
  const std::pair<const char*, const char*> storeys[] = {
      {"", ""}, {"  ", ""}, {"Level 1", "1"}, {"Basement", "-1"}, {"level 1", "level 1"}, {"3", "3"}};
  for (const auto& [typed, sent] : storeys)
    EXPECT_EQ(shadow_storey_index(Settings().set("shadow_storey", typed), ZONED), sent) << typed;
}

TEST(Jobs, SiteAnchorAndModelRadius) {
  Settings s;
  s.set("study_site", true)
      .set("site_address", " 1 Test St ")
      .set("site_anchor", "Project origin")
      .set("site_future", true)
      .set("site_radius", "400")
      .set("site_location", true);
  Args args = jobs(s, 19723, ZONED)[0].args();
  // The trimmed address closes the command, after the "--" that ends the options.
  EXPECT_EQ(Args(args.end() - 2, args.end()), (Args{"--", "1 Test St"}));
  EXPECT_TRUE(sends(args, "--anchor", "site"));
  EXPECT_TRUE(sends(args, "--model-radius", "400"));
  EXPECT_FALSE(has(args, "--keep-location"));
  EXPECT_FALSE(has(args, "--timezone"));
  // The future and the model both need the radius, yet with both ticked it must appear once.
  // Unticking the location is what sends --keep-location.
  s.set("site_anchor", "Project location").set("site_model", true).set("site_location", false);
  args = jobs(s, 19723, ZONED)[0].args();
  EXPECT_TRUE(sends(args, "--anchor", "location"));
  EXPECT_EQ(std::count(args.begin(), args.end(), "--model-radius"), 1);
  EXPECT_TRUE(has(args, "--keep-location"));
}

// A field's text is a value of the child's whatever it looks like: the address
// goes last after "--", a value beginning with "-" in the option's "=" form.
TEST(Jobs, OptionLikeFieldsAreSentAsValues) {
  Settings s;
  s.set("study_shadow_plans", true)
      .set("shadow_plan_label", "--help")
      .set("shadow_plan_pen_set", "; touch /tmp/owned")
      .set("study_site", true)
      .set("site_address", "--keep-location")
      .set("site_location", true)
      .set("site_out", "-out")
      .set("study_plans", true)
      .set("tables_folder", "-tables")
      .set("sheets", "--help");
  // The jobs come out as apartments, shadow plans, site, whatever order the settings were filled
  // in.
  const std::vector<Job> built = jobs(s, 19723, ZONED);
  ASSERT_EQ(built.size(), 3u);
  const Args& plans = built[0].args();
  EXPECT_TRUE(has(plans, "--csv=-tables/Apartments.csv"));
  EXPECT_TRUE(has(plans, "--sheets=--help"));
  const Args& shadow_plans = built[1].args();
  EXPECT_TRUE(has(shadow_plans, "--label=--help"));
  // The text begins with ";" and not "-", so it travels as an ordinary separate argument, whole.
  EXPECT_TRUE(sends(shadow_plans, "--pen-set", "; touch /tmp/owned"));
  const Args& site = built[2].args();
  EXPECT_EQ(site.front(), "site");
  EXPECT_TRUE(has(site, "--out=-out"));
  EXPECT_EQ(std::count(site.begin(), site.end(), "--keep-location"), 1);  // the address alone
  EXPECT_EQ(Args(site.end() - 2, site.end()), (Args{"--", "--keep-location"}));
  // The rule looks at the leading "-" alone, so a negative number is joined to its option too.
  EXPECT_EQ(option_words("--x", "-1.5"), Args{"--x=-1.5"});
  EXPECT_EQ(option_words("--x", "1.5"), (Args{"--x", "1.5"}));
}

// The port option is still sent, with an empty argument after it, so the command keeps its shape.
TEST(Jobs, NoArchicadFoundSendsAnEmptyPort) {
  Settings s;
  s.set("study_shadow_plans", true);
  EXPECT_TRUE(sends(jobs(s, std::nullopt, ProjectOptions{})[0].args(), "--port", ""));
}

// The missing Archicad is reported first, then the missing add-on. A site study with an address
// passes every check and gives no refusal.
TEST(Jobs, RefusalsBeforeARun) {
  ProjectOptions::Members missing;
  missing.tapir_missing = true;
  EXPECT_EQ(refusal_before_run(Settings{}, false, ZONED), "No Archicad to run against. Open a project, then Refresh.");
  EXPECT_EQ(refusal_before_run(Settings{}, true, ProjectOptions(missing)),
            "The Quembra add-on is not installed in this Archicad.");
  EXPECT_EQ(refusal_before_run(Settings().set("study_site", true).set("site_address", "1 Test St"), true, ZONED),
            std::nullopt);
}

// Row keys are put together from tables, so a row whose key the settings do not know would fail
// here and not at run time.
TEST(Jobs, KeysOfTheRowsAreSettingsKeys) {
  for (const ShadowLegendRow& row : SHADOW_LEGEND_ROWS) EXPECT_TRUE(is_field_key(shadow_row_key(row))) << row.key;
  for (const MixRow& row : MIX_ROWS) {
    EXPECT_TRUE(is_field_key(mix_key(row, "share"))) << row.name;
    EXPECT_TRUE(is_field_key(mix_key(row, "size"))) << row.name;
  }
}

}  // namespace
}  // namespace quembra::app
