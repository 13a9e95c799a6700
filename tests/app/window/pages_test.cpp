// The pages: their rows, texts and hint lines, the factory settings, saving and
// restoring, the choosers and the fields that sync as they are typed in.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/preferences.hpp"
#include "app/settings.hpp"
#include "app/studies.hpp"
#include "app/window/chips.hpp"
#include "app/window/info_band.hpp"
#include "app/window/pages/pages.hpp"
#include "app/window/pages/panel.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/scroller.hpp"
#include "app/window/ticks.hpp"
#include "app/window/tiles.hpp"
#include "app/window/toggles.hpp"
#include "page_host_stub.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window::pages {
namespace {

using testing::make_app;
using Lines = std::vector<std::string>;

// The short line of the tooltip attached to a widget. The tooltip is looked for among the direct
// children alone, so one that belongs to a nested widget is not picked up; with none there the
// answer is empty.
std::string short_of(QWidget* widget) {
  for (auto* child : widget->children())
    if (auto* tip = dynamic_cast<Tooltip*>(child)) return tip->explanation().short_line;
  return "";
}

// The search goes through all frames below the page and keeps those that are panels, nested ones
// included. They come in the order Qt walks the children, and the expected rows depend on that
// order.
std::vector<Panel*> boxes_of(Scroller* page) {
  std::vector<Panel*> boxes;
  for (auto* frame : page->content()->findChildren<QFrame*>())
    if (auto* box = dynamic_cast<Panel*>(frame)) boxes.push_back(box);
  return boxes;
}

// Each grid row of the page's boxes in order: a label with its hint line, a
// caption, a plain tick or a button in the label column.
Lines rows_of(Scroller* page) {
  // Each kind of row gets its own marker, so that a caption turned into a label, or a tick into a
  // button, shows up as a difference. Titles and study ticks of a box both start with "# " and
  // come before the box's rows.
  Lines lines;
  for (auto* box : boxes_of(page)) {
    if (box->title()) lines.push_back("# " + utf8_text(box->title()->text()));
    if (box->tick()) lines.push_back("# " + utf8_text(box->tick()->text()));
    auto* grid = box->grid();
    // rowCount also covers rows of the grid with nothing in them, so a place without an item or a
    // widget is passed over.
    for (int r = 0; r < grid->rowCount(); ++r) {
      auto* item = grid->itemAtPosition(r, 0);
      if (!item || !item->widget()) continue;
      QWidget* cell = item->widget();
      // The order of these cases decides what a cell counts as. A bare label comes first, then a
      // cell with a tick box inside, then one with a button; a label cell that also held a tick
      // would be listed as a tick.
      if (auto* words = qobject_cast<QLabel*>(cell)) {
        // A caption and a plain label are both QLabel; the look property is what tells them apart.
        const bool caption = cell->property("look").toString() == "Hint.TLabel";
        lines.push_back((caption ? "caption: " : "") + utf8_text(words->text()));
      } else if (auto* tick = cell->findChild<QCheckBox*>()) {
        lines.push_back("tick: " + utf8_text(tick->text()));
      } else if (auto* button = cell->findChild<QPushButton*>()) {
        lines.push_back("button: " + utf8_text(button->text()));
      } else if (dynamic_cast<Toggles*>(cell)) {
        lines.push_back("toggles");
      } else {
        // When a cell holds several labels with text, the last one is kept.
        std::string text;
        for (auto* label : cell->findChildren<QLabel*>())
          if (!label->text().isEmpty()) text = utf8_text(label->text());
        // A label with a hint is written as "Sheets | How a tool's drawings are dealt onto
        // layouts."; one without stands alone, as "Skin cell" does.
        const std::string hint = short_of(cell);
        lines.push_back(hint.empty() ? text : text + " | " + hint);
      }
    }
  }
  return lines;
}

// A page's title, as Pages::page takes it, and the lines rows_of should give for it.
struct PageCase {
  const char* page;
  Lines rows;
};

// What rows_of should return for each page, built at the first call and kept. The lists are
// compared whole, so a row that is added, moved or reworded on a page has to be changed here as
// well.
const std::vector<PageCase>& page_cases() {
  static const std::vector<PageCase> cases{
      {"General",
       {"# LAYOUTS AND TITLE BLOCK", "Master layout | Title block the layouts are built on.",
        "Title block width (mm) | Millimetres kept clear down the right of every sheet the tools make.",
        "Sheets | How a tool's drawings are dealt onto layouts.", "# ARCHICAD LAYERS THE RESULTS ARE DRAWN ON",
        "Layer prefix — solar analysis | The apartment results and the facade bands.",
        "Layer prefix — shadow diagram | The shadow sheets, which are about the neighbourhood rather than the "
        "apartments.",
        "Layer prefix — sun views | The 3D documents aimed along the sun, and their sheets.",
        "Layer prefix — site analysis | The site and context worksheets, and the summary of controls.",
        "Layer group — context model | The office's own group, where the neighbours already live.",
        "# ARCHICAD CONNECTION",
        "Archicad wait (min) | How long to let Archicad think about one command before giving up.", "# TABLES",
        "Tables | The folder every table is written into. Blank writes none."}},
      {"Model",
       {"# STOREYS MEASURED",
        "Measure from storey | The storey the building starts at. Leave empty for no lower limit.",
        "...to storey | The storey the building ends at. Leave empty for no upper limit.",
        "# LAYERS THE SOLAR STUDIES SEE",
        "caption: What every solar study reads the model under: what shows is what is measured and what casts "
        "shadow. Set once for the project.",
        "Layer combination | The layer combination every solar study reads the model under.",
        "Layers forced visible | Layers switched on for every solar study, whatever the combination says.",
        "Neighbouring buildings | Layers that shade the site without being part of it.",
        "Layers hidden on sheets | Layers switched off on the study drawings and in the model read."}},
      {"Site analysis",
       {"# Site analysis",
        "caption: Type the address, light the outputs, press Run. A few minutes: the public data services are slow "
        "and are asked for everything at once.",
        "button: Where this data comes from",
        "Address | Street address of the site, e.g. \"10 Sample Street, Exampleton NSW 2999\".", "Sheets", "Project",
        "Context scale | Denominator of the context sheet's scale. 1:3000 on the office's A1 sheets.",
        "Site lands at | Where the site goes in the project's frame.",
        "Model radius (m) | How far each way around the site the 3D model reaches. Blank: the site sheet's.",
        "Future reach (m) | How far from the site's boundary a building is still its future context.",
        "Run folder | Where what was fetched is saved. Blank is Documents\\Quembra\\site-analysis."}},
      {"Solar analysis",
       {"# DAYS STUDIED",
        "toggles",
        "Custom day | Any other days, as MM-DD, comma separated. Run in addition to the lit days.",
        "Year | Which year's sun positions to use, for every solar study.",
        "# LAYOUT BOOK FILING, AND WHAT THE PLANS SHOW",
        "Subset — ADG sheets | Layout Book subset the banded sheets go into.",
        "Plan combination | The layer combination the plans are drawn over, under the sunlight.",
        "Plans | What the apartment plans show: the sun at each time, the floor as a heat map, each apartment's "
        "total -- any of the three.",
        "# Apartments",
        "caption: Hours of sun per apartment, assessed against the ADG.",
        "Apartment zones | The layer, then which Zones on it are the dwellings.",
        "Balcony zones | The Zones that are private open space. Usually the same layer.",
        "Living-room glazing | Suffix marking the windows and doors of a living room, e.g. _L.",
        "Plan times | The times of day to draw the sun's patch on the floor for.",
        "Subset — time-of-day sheets | Layout Book subset the clock-time sheets go into.",
        "# Facade (massing stage)",
        "tick: including floors, balcony decks and soffits",
        "caption: Every surface of the building itself, banded by hours of direct sun. A massing question rather "
        "than an ADG one.",
        "Facade layers | The layers that are the building being measured. Comma separated.",
        "Skin cell",
        "# Communal open space",
        "caption: Hours of sun over a courtyard, a terrace or a playground.",
        "Communal zones | The Zones covering communal open space.",
        "Communal window | The hours assessed for the communal study: press the first and the last.",
        "Communal threshold | Hours. Draws a second plan: what clears this, and what does not.",
        "Communal height | Metres above the ground to assess. 0 is at ground level.",
        "Communal grid"}},
      {"Shadow diagram",
       {"# Shadow diagram",
        "caption: Shadows cast by each massing, hour by hour, one legend row to a set of layers.",
        "Existing | Existing neighbouring buildings.",
        "Future | Future neighbouring context buildings.",
        "Existing on site | Existing structures within the site.",
        "TOD | Current LEP 2023 building height limit.",
        "SEARs | Council LEP building height limit.",
        "ADG envelope | The proposal with room to move: the envelope the ADG allows the site.",
        "Proposed | Proposed building envelope.",
        "Ground it lands on | The terrain layers. They receive shadow, never cast it.",
        "Ignore ground below | Metres. Blank keeps all of it.",
        "Hours | The whole hours drawn, on each of those days.",
        "tick: Every hour on one drawing",
        "Draw on storey | The project's storey the fills are placed on. Blank is the ground, storey 0.",
        "Subset — shadow sheets | Layout Book subset the shadow sheets go into.",
        "# DAYS STUDIED",
        "toggles",
        "Custom day | Any other days, as MM-DD, comma separated. Run in addition to the lit days.",
        "# Shadow plans",
        "caption: The same hours as 3D Documents from overhead: Archicad draws each hour's shadows, at any size of "
        "model. The record beside the fills' argument.",
        "Layers | The layer combination the plans show: what casts shadow and what catches it.",
        "Set name | A word in every document and sheet name: Existing, Proposed.",
        "Pen set | The project's pen set the plans use. Blank keeps each view's own.",
        "Shadow pen | The pen the shadows are filled in. Blank keeps the project's own."}},
      {"Sun views",
       {"# Sun views",
        "caption: Seven views along the sun, 9am to 3pm on each day lit below, each exact to the sun's own bearing; "
        "the documents on two sheets.",
        "Pen set | The project's pen set the views use. Blank keeps each view's own.",
        "Graphic override | The override combination that paints the glazing.",
        "Layers, from | The layer combination the views start from. Zones are then hidden.",
        "Scale | Denominator of the documents' scale on the sheet.",
        "Hours | None pressed is the ruleset's window, 9 to 15.", "# DAYS STUDIED", "toggles",
        "Custom day | Any other days, as MM-DD, comma separated. Run in addition to the lit days."}},
      {"Yield",
       {"# Area and yield",
        "caption: The slabs on the layers named below, measured and added up. Leave both empty to count every slab "
        "showing, as residential.",
        "Residential layers | The layers whose slabs are residential floor.",
        "Non-residential layers | The layers whose slabs are any other floor: retail, office, a podium.",
        "tick: Only the slabs the renovation filter shows",
        "Site area (m²) | Blank reads it at the address on the Site analysis page, when one is typed.",
        "Target FSR | Blank reads the LEP's control at the address, when one is typed.",
        "Target units | The unit count the brief asks for, beside the yield. Blank leaves it out.",
        "View beside the table | A view in the View Map, such as the massing in axonometric. Blank: the table "
        "alone.",
        "# FACTORS AND MIX", "GBA to GFA, residential | The share of the residential GBA that is GFA.",
        "GBA to GFA, other | The share of the non-residential GBA that is GFA.",
        "GFA to NSA, residential | The share of the residential GFA that is net saleable.",
        "GFA to NSA, other | The share of the non-residential GFA that is net saleable or lettable.", "Studio",
        "1 Bedroom", "2 Bedroom", "3 Bedroom"}},
  };
  return cases;
}

TEST(Pages, EachPageLaysItsRowsInOrderWithTheirHintLines) {
  // The order of these three matters in each test: locals are destroyed backwards, so the pages go
  // first, then the host they were given, then the application, which has to outlive the widgets.
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  for (const auto& expected : page_cases()) {
    SCOPED_TRACE(expected.page);
    ASSERT_NE(pages.page(expected.page), nullptr);
    EXPECT_EQ(rows_of(pages.page(expected.page)), expected.rows);
  }
}

// The factory settings, typed from the index of keys.
const Settings::Values& factory_index() {
  // Typed out by hand and not taken from the pages, so a factory value changed by accident shows
  // up as a difference. It has three parts: keys with empty text, keys with a text, and ticks that
  // are on or off.
  static const Settings::Values values = [] {
    Settings::Values v;
    const std::string none;
    for (const char* key : {"master_layout",
                            "tables_folder",
                            "storey_from",
                            "storey_to",
                            "layer_combination",
                            "require_layers",
                            "context_layers",
                            "hide_layers",
                            "custom_day",
                            "adg_subset",
                            "plan_combination",
                            "apartment_layer",
                            "apartment_names",
                            "balcony_layer",
                            "balcony_names",
                            "livable_suffix",
                            "shadow_subset",
                            "subject_layers",
                            "communal_layer",
                            "communal_names",
                            "shadow_layers_existing",
                            "shadow_layers_future",
                            "shadow_layers_existing on site",
                            "shadow_layers_tod",
                            "shadow_layers_sears",
                            "shadow_layers_adg envelope",
                            "shadow_layers_proposed",
                            "shadow_terrain_layers",
                            "shadow_terrain_floor",
                            "shadow_storey",
                            "shadow_study_subset",
                            "shadow_dates",
                            "shadow_plan_label",
                            "shadow_plan_pen_set",
                            "shadow_plan_pen",
                            "eye_pen_set",
                            "eye_hours",
                            "sun_view_custom_day",
                            "site_address",
                            "site_out",
                            "yield_residential_layers",
                            "yield_other_layers",
                            "yield_site_area",
                            "yield_target_fsr",
                            "yield_target_units",
                            "yield_view"})
      v[key] = none;
    // Numbers are kept as text, just as the boxes hold them: "0.75", not 0.75. A list is one text
    // too, with its parts set apart by commas.
    const std::pair<const char*, const char*> texts[] = {
        {"eye_title_block", "100"},
        {"sheets", "Two layouts, half each"},
        {"layer_prefix", "14 |"},
        {"shadow_layer_prefix", "15 |"},
        {"sun_view_layer_prefix", "16 |"},
        {"site_layer_prefix", "17 |"},
        {"context_site_group", "03 |"},
        {"archicad_wait_minutes", "30"},
        {"year", "2024"},
        {"plan_kinds", "Sun at each time, Floor heat map, Apartment total"},
        {"plan_instants", "09:00, 12:00, 15:00"},
        {"skin_grid", "0.5"},
        {"communal_window", "08:00-15:00"},
        {"communal_hours", "2"},
        {"communal_height", "0"},
        {"communal_grid", "0.5"},
        {"shadow_hours", "9,10,11,12,13,14,15"},
        {"shadow_plan_combination", "04 | Shadow Diagrams"},
        {"eye_override", "Sun Eye Views"},
        {"eye_base_combination", "04 | Shadow Diagrams"},
        {"eye_scale", "500"},
        {"site_scale", "3000"},
        {"site_anchor", "Project location"},
        {"site_radius", "500"},
        {"site_future_reach", "100"},
        {"yield_gfa_residential", "0.75"},
        {"yield_gfa_other", "0.9"},
        {"yield_nsa_residential", "0.85"},
        {"yield_nsa_other", "0.9"},
        {"yield_mix_studio_share", "0"},
        {"yield_mix_studio_size", "38"},
        {"yield_mix_1_bedroom_share", "15"},
        {"yield_mix_1_bedroom_size", "55"},
        {"yield_mix_2_bedroom_share", "70"},
        {"yield_mix_2_bedroom_size", "75"},
        {"yield_mix_3_bedroom_share", "15"},
        {"yield_mix_3_bedroom_size", "95"}};
    // Wrapped in a std::string, so the entry is plainly text, as against the true and false of the
    // ticks below.
    for (const auto& [key, text] : texts) v[key] = std::string{text};
    for (const char* key : {"day_winter", "shadow_day_winter", "sun_view_day_winter", "study_floors", "site_context",
                            "site_site", "site_summary", "site_location"})
      v[key] = true;
    for (const char* key :
         {"day_equinox", "day_summer", "shadow_day_equinox", "shadow_day_summer", "sun_view_day_equinox",
          "sun_view_day_summer", "study_plans", "study_facade", "study_communal", "study_shadows", "shadow_all_hours",
          "study_shadow_plans", "study_sun_eyes", "study_site", "site_future", "site_model", "study_yield",
          "yield_renovation"})
      v[key] = false;
    return v;
  }();
  return values;
}

TEST(Pages, FreshPagesHoldTheFactorySettingsOfEveryKey) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  const Settings fresh = pages.settings();
  for (const auto& [key, value] : factory_index()) {
    SCOPED_TRACE(key);
    const SettingValue* held = fresh.find(key);
    // An ASSERT and not an EXPECT, because the next line reads through the pointer. A missing key
    // therefore ends the test at once, with its name in the trace.
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(*held, value);
  }
  // The loop shows that each expected key is there. Equal counts then rule out extra ones, so the
  // two sets of keys are the same.
  EXPECT_EQ(fresh.values().size(), factory_index().size());
  // Every key the settings file keeps is on a page, and nothing else is.
  for (const auto key : FIELD_KEYS) EXPECT_NE(pages.rows().field(key), nullptr) << key;
  // Fields and ticks are looked up in different ways: a key held as a tick has to be found by
  // tick_value, one held as text by field.
  for (const auto key : TICK_KEYS) EXPECT_NE(pages.rows().tick_value(key), nullptr) << key;
  // The pages hold as many settings as the two lists have keys together, so a setting missing from
  // both lists would push the count over.
  EXPECT_EQ(fresh.values().size(), FIELD_KEYS.size() + TICK_KEYS.size());
}

// A scratch folder that lasts as long as the object. The destructor removes it also when an ASSERT
// leaves the test early.
struct Folder {
  Folder() : path(std::filesystem::temp_directory_path() / ("pages-test-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

TEST(Pages, SettingsWrittenAndReadBackRestoreThePages) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  Folder folder;
  const auto file = folder.path / "settings.json";
  // The untouched factory settings go through the file first; the whole set is compared, so a tick
  // that came back as text would show.
  write_settings(file, pages.settings());
  EXPECT_EQ(read_settings(file), pages.settings());

  // The two legend keys with blanks in them survive the file and restore.
  Settings changed = pages.settings();
  changed.set("shadow_layers_existing on site", "Site.Existing");
  changed.set("shadow_layers_adg envelope", "Envelope A, Envelope B");
  changed.set("study_shadows", true);
  write_settings(file, changed);
  // A second set of pages starts from the factory values, so being equal to the changed settings
  // shows that put carried the three changes over from the file.
  Pages restored(host);
  restored.put(read_settings(file));
  EXPECT_EQ(restored.settings(), changed);
  // field returns a general pointer and the cast is not checked at run time, so the key must
  // belong to a row of chips. The one text with a comma comes back as two chips.
  EXPECT_EQ(static_cast<Chips*>(restored.rows().field("shadow_layers_adg envelope"))->names(),
            (std::vector<std::string>{"Envelope A", "Envelope B"}));
  // The heads are found by the study's name in small letters. The setting study_shadows is what
  // ticks the box of the shadow diagram.
  EXPECT_TRUE(restored.rows().heads().at("shadow diagram").tick->isChecked());
}

TEST(Pages, RestoringNeverRaisesAndAWrongKindCostsOneKey) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  Settings odd;
  // One key of each sort: a text the row does not know, a tick where text belongs, a text where a
  // tick belongs, and a good value after them to show that the bad ones do not stop the rest.
  odd.set("sheets", "one").set("year", true).set("study_yield", "yes").set("eye_scale", "250");
  odd.set("no_such_key", "x");
  pages.put(odd);
  const Settings now = pages.settings();
  // An unknown text is kept and given back as it was, although no tile lights for it. What the
  // file held is not lost just because the page cannot show it.
  EXPECT_EQ(now.text("sheets"), "one");
  EXPECT_TRUE(static_cast<Tiles*>(pages.rows().field("sheets"))->lit_values().empty());
  // A value of the wrong kind is passed over and the field keeps what it had, here the factory
  // year; the tick in the next line stays off in the same way.
  EXPECT_EQ(now.text("year"), "2024");
  EXPECT_FALSE(now.ticked("study_yield"));
  EXPECT_EQ(now.text("eye_scale"), "250");
  // A key that has no row on the pages is dropped and does not come back with the settings.
  EXPECT_EQ(now.find("no_such_key"), nullptr);
}

TEST(Pages, PictureAndHourRowsHoldWhatTheyAreGiven) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  auto& plans = *static_cast<Tiles*>(pages.rows().field("plan_kinds"));
  // The row starts out holding its factory choice, so it is emptied first; otherwise what is read
  // back could come from there.
  plans.clear();
  plans.insert("Bands by hour");
  // The row does not give this text back as it was: it is turned into two of the plan kinds, in
  // the order the factory setting lists them.
  EXPECT_EQ(plans.get(), "Floor heat map, Apartment total");

  auto& hours = *static_cast<Ticks*>(pages.rows().field("shadow_hours"));
  // The text is kept exactly as given, whatever lights up. "9, 3pm" lights 9 and 15, since 3pm is
  // read as hour 15; "10:30" lights nothing and still comes back as "10:30".
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"9, 3pm", {"9", "15"}}, {"10:30", {}}, {"9,10,11,12,13,14,15", {"9", "10", "11", "12", "13", "14", "15"}}};
  for (const auto& [text, lit] : cases) {
    hours.clear();
    hours.insert(text);
    EXPECT_EQ(hours.get(), text);
    EXPECT_EQ(hours.lit_values(), lit) << text;
  }

  auto& window = *static_cast<Ticks*>(pages.rows().field("communal_window"));
  // Emptied so that the first press starts a new window and does not act on the factory one from
  // 08:00 to 15:00.
  window.clear();
  int before = host.syncs;
  // Button 4 is hour 10 and button 10 is hour 16, so the row starts at hour 6. The two presses set
  // the ends of the window, and each of them syncs once.
  QTest::mouseClick(window.button(4), Qt::LeftButton);   // 10
  QTest::mouseClick(window.button(10), Qt::LeftButton);  // 16
  EXPECT_EQ(window.get(), "10:00-16:00");
  EXPECT_EQ(host.syncs, before + 2);
}

TEST(Pages, FreshPagesShowTheirStartingChoices) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  // For rows of tiles alone: the cast is unchecked, so the rows of ticks further down are cast on
  // their own.
  auto lit = [&](const char* key) { return static_cast<Tiles*>(pages.rows().field(key))->lit_values(); };
  EXPECT_EQ(lit("sheets"), (std::vector<std::string>{"Two layouts, half each"}));
  EXPECT_EQ(lit("skin_grid"), (std::vector<std::string>{"0.5"}));
  EXPECT_EQ(lit("communal_grid"), (std::vector<std::string>{"0.5"}));
  EXPECT_EQ(lit("site_anchor"), (std::vector<std::string>{"Project location"}));
  EXPECT_EQ(static_cast<Ticks*>(pages.rows().field("plan_instants"))->lit_values(),
            (std::vector<std::string>{"09:00", "12:00", "15:00"}));
  // The factory window is 08:00-15:00 and both ends count: 8, 9, 10, 11, 12, 13, 14 and 15 make
  // eight lit buttons.
  EXPECT_EQ(static_cast<Ticks*>(pages.rows().field("communal_window"))->lit_values().size(), 8U);
  // Nothing lit is a real choice here, not a gap: the row's own hint says that none pressed is the
  // ruleset's window.
  EXPECT_TRUE(static_cast<Ticks*>(pages.rows().field("eye_hours"))->lit_values().empty());
  // Each of the three studies has its own set of days, so all are looked at; each starts with
  // winter alone.
  for (const char* study : {"solar analysis", "shadow diagram", "sun views"}) {
    const auto& days = pages.days(study);
    EXPECT_TRUE(days.at("winter")->get()) << study;
    EXPECT_FALSE(days.at("equinox")->get()) << study;
    EXPECT_FALSE(days.at("summer")->get()) << study;
  }
  // The tick is on while it cannot be pressed. Enabling and disabling change whether it can be
  // used and leave its value alone, so switching back and forth loses nothing.
  EXPECT_TRUE(pages.floors()->isChecked());
  EXPECT_FALSE(pages.floors()->isEnabled());
  pages.enable_floors(true);
  EXPECT_TRUE(pages.floors()->isEnabled());
  pages.enable_floors(false);
  EXPECT_TRUE(pages.floors()->isChecked());
  // The factory mix has to share out the whole: 0 + 15 + 70 + 15 = 100. stoi throws on text that
  // does not start with a number, so an emptied share would fail the test as well.
  int share = 0;
  for (const char* key : {"yield_mix_studio_share", "yield_mix_1_bedroom_share", "yield_mix_2_bedroom_share",
                          "yield_mix_3_bedroom_share"})
    share += std::stoi(pages.settings().text(key));
  EXPECT_EQ(share, 100);
}

TEST(Pages, PickersChooseFromTheProjectAndKeepTheirChipsWhenCancelled) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  auto& facade = *static_cast<Chips*>(pages.rows().field("subject_layers"));

  // No project read: the chooser does not open, and says why in a box and the note.
  facade.insert("Wall.External, Floor.Slab");
  int asked = 0;
  // Takes the place of the chooser window, so no dialog opens and the test can count the calls. An
  // empty optional is the answer of somebody who cancelled.
  pages.rows().set_ask([&](QWidget*, ChooserRequest) {
    ++asked;
    return std::optional<std::vector<std::string>>{};
  });
  pages.rows().choose(facade, "Facade layers", "hint");
  // The refusal comes before the chooser is asked. The host is told once, under the name of the
  // row, so a user with several rows can see which one is meant.
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(host.told.size(), 1U);
  EXPECT_EQ(host.told[0].first, "Facade layers");
  EXPECT_EQ(host.told[0].second,
            "Nothing to choose from for Facade layers: no project has been read. Pick the Archicad at the top of the "
            "window and press Refresh.");
  // Without a project there is no total to compare with, so the tally gives the number of chips
  // alone.
  EXPECT_EQ(pages.rows().tally(facade), "2 chosen");

  // With a project: cancelled keeps the chips, an empty answer empties them.
  host.read_project({"Wall.External", "-----", "Floor.Slab", "Roof"});
  // Four layers were read but the tally says 3: the row of dashes is a divider, not a layer, and
  // is left out here and in the list offered below.
  EXPECT_EQ(pages.rows().tally(facade), "2 of 3 chosen");
  // Keeps a copy of the request, so what the chooser was offered can be checked after the call is
  // over.
  ChooserRequest seen;
  pages.rows().set_ask([&](QWidget*, ChooserRequest request) {
    seen = request;
    return std::optional<std::vector<std::string>>{};
  });
  // Taken before the cancelled choice, which must leave the count alone; the empty answer further
  // down then adds exactly one.
  const int before = host.syncs;
  pages.rows().choose(facade, "Facade layers", "hint");
  EXPECT_EQ(seen.available, (std::vector<std::string>{"Wall.External", "Floor.Slab", "Roof"}));
  // The chips present go along as already chosen, so a person who opens the chooser starts from
  // the present state.
  EXPECT_EQ(seen.chosen, (std::vector<std::string>{"Wall.External", "Floor.Slab"}));
  EXPECT_EQ(facade.get(), "Wall.External, Floor.Slab");
  EXPECT_EQ(host.syncs, before);

  // This optional holds a list, and the list is empty: the person confirmed with nothing chosen.
  // That clears the chips, while the cancelled answer above kept them.
  pages.rows().set_ask(
      [](QWidget*, ChooserRequest) { return std::optional<std::vector<std::string>>{std::vector<std::string>{}}; });
  pages.rows().choose(facade, "Facade layers", "hint");
  EXPECT_EQ(facade.get(), "");
  EXPECT_EQ(host.syncs, before + 1);
  // With no chips left the row shows a label in their place, so pieces() is not empty and front()
  // can be read. The cast then checks that this piece is a label.
  auto* empty = qobject_cast<QLabel*>(facade.pieces().front());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text(), "no layers chosen");
}

TEST(Pages, ZoneRowsAskForALayerFirstAndOfferTypingWhenNothingWasRead) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  auto& names = *static_cast<Chips*>(pages.rows().field("apartment_names"));
  // The boxes are counted in the order Qt walks the page: 2 is the layer of the apartment zones, 3
  // that of the balcony zones and 5 that of the communal ones, as the later tests use them. A
  // drop-down added above them shifts these numbers.
  auto* layer = pages.page("Solar analysis")->content()->findChildren<QComboBox*>().at(2);
  ASSERT_EQ(layer->width() > 0, true);
  // No project has been read either, but the missing layer is what gets reported, so that check
  // comes first.
  pages.rows().choose_zone_names(names, *layer, "Apartment zones");
  ASSERT_EQ(host.told.size(), 1U);
  EXPECT_EQ(host.told[0].first, "Apartment zones: no layer");
  EXPECT_EQ(host.told[0].second,
            "Choose the layer the Zones are on first, in the box to the left of Add. The names offered are the ones "
            "on that layer.");

  // The problem is written with its subject in front and a blank at the end. The message below
  // shows just the part between, trimmed, inside brackets.
  host.read_project({"Zones"}, {"zones: the add-on did not answer "});
  // Blanks around a typed layer name do not count: the message speaks of "Zones", without them.
  layer->setEditText("  Zones ");
  ChooserRequest seen;
  pages.rows().set_ask([&](QWidget*, ChooserRequest request) {
    // Answers with a name that was not on offer, as someone typing it would.
    seen = request;
    return std::optional<std::vector<std::string>>{{"Unit typed"}};
  });
  pages.rows().choose_zone_names(names, *layer, "Apartment zones");
  EXPECT_EQ(seen.title, "Apartment zones: which names");
  // With nothing to offer, the request allows typing, so a failed read does not stop the work; the
  // typed name lands in the row as a chip.
  EXPECT_TRUE(seen.typed);
  EXPECT_TRUE(seen.available.empty());
  EXPECT_EQ(seen.empty,
            "The project read found no Zones on Zones. Reading the Zones failed (the add-on did not answer), so press "
            "Refresh to try again, or type the names below as they are written on the plan.");
  EXPECT_EQ(names.get(), "Unit typed");

  // The same question after a read without problems. The list is still empty, but the reason in
  // brackets is gone and the advice speaks of Zones drawn since the read.
  host.read_project({"Zones"});
  pages.rows().choose_zone_names(names, *layer, "Apartment zones");
  EXPECT_EQ(seen.empty,
            "The project read found no Zones on Zones. If they were drawn since, press Refresh; or type the names "
            "below as they are written on the plan.");
}

TEST(Pages, ZoneNamesAreOfferedFromTheLayerWithTheirDescriptions) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  // The first two kinds are on the same layer in different spelling, ZONES and Zones, and the box
  // will hold "zones". Both have to be offered, so the comparison ignores capitals; the shop on
  // the other layer has to stay out.
  host.read_project({"Zones"}, {},
                    {ZoneKind("ZONES", "Unit", 15, 75.0), ZoneKind("Zones", "Balcony", 20, 8.0),
                     ZoneKind("Other", "Shop", 2, 120.0)});
  auto& names = *static_cast<Chips*>(pages.rows().field("balcony_names"));
  auto* layer = pages.page("Solar analysis")->content()->findChildren<QComboBox*>().at(3);
  layer->setEditText("zones");
  ChooserRequest seen;
  pages.rows().set_ask([&](QWidget*, ChooserRequest request) {
    seen = request;
    return std::optional<std::vector<std::string>>{};
  });
  pages.rows().choose_zone_names(names, *layer, "Balcony zones");
  EXPECT_EQ(seen.available, (std::vector<std::string>{"Unit", "Balcony"}));
  // The description is looked up by the zone name, so the chooser can show it beside the name
  // while the answer stays the bare name.
  EXPECT_EQ(seen.describe.at("Unit"), ZoneKind("ZONES", "Unit", 15, 75.0).described());
}

TEST(Pages, TheFiveTypedBoxesSyncOnEveryKeyRelease) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  // Finds the text box of a row by the label in front of it, since several pages have a row with
  // the same label. It goes through the boxes of one page, compares the labels in column 0 and
  // returns the first line edit in column 1, or null when no row has that label.
  auto edit_of = [&](const char* page, const char* label) -> QLineEdit* {
    for (auto* box : boxes_of(pages.page(page))) {
      auto* grid = box->grid();
      for (int r = 0; r < grid->rowCount(); ++r) {
        auto* head = grid->itemAtPosition(r, 0);
        auto* field = grid->itemAtPosition(r, 1);
        // A caption or a lone button may fill a row without a field beside it; such rows are
        // passed over before their widgets are used.
        if (!head || !field || !head->widget() || !field->widget()) continue;
        for (auto* words : head->widget()->findChildren<QLabel*>())
          if (words->text() == QString::fromUtf8(label)) return field->widget()->findChild<QLineEdit*>();
      }
    }
    return nullptr;
  };
  // The last number is how many syncs one key should cause. The three rows with 0 are there to
  // show that typing does not sync everywhere, but in the five boxes named.
  const std::tuple<const char*, const char*, int> cases[] = {
      {"Solar analysis", "Communal threshold", 1}, {"Solar analysis", "Year", 1},
      {"Solar analysis", "Custom day", 1},         {"Sun views", "Custom day", 1},
      {"Shadow diagram", "Custom day", 1},         {"Solar analysis", "Communal height", 0},
      {"General", "Archicad wait (min)", 0},       {"Site analysis", "Address", 0}};
  for (const auto& [page, label, calls] : cases) {
    QLineEdit* edit = edit_of(page, label);
    ASSERT_NE(edit, nullptr) << page << " " << label;
    const int before = host.syncs;
    // keyClick sends a press and a release. One sync for the pair shows that the host is not
    // called on both, nor a second time for the changed text.
    QTest::keyClick(edit, Qt::Key_1);
    EXPECT_EQ(host.syncs - before, calls) << page << " " << label;
  }
}

TEST(Pages, MarkRestylesAStudyBoxAndWritesItsCount) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  // The heads are found by the study's job label, and the same entry is read after both marks.
  const Head& head = pages.rows().heads().at(std::string{PLANS_JOB});
  // One call has three effects: the look of the box, the look of its tick, and the count beside
  // it. Taking the mark off must undo the first two, which then carry the looks with "Off" in
  // their names.
  pages.mark(PLANS_JOB, true, "3 sheets");
  EXPECT_EQ(head.box->property("look").toString(), "Box.TFrame");
  EXPECT_EQ(head.tick->property("look").toString(), "Study.TCheckbutton");
  EXPECT_EQ(head.count->text(), "3 sheets");
  pages.mark(PLANS_JOB, false, "");
  EXPECT_EQ(head.box->property("look").toString(), "BoxOff.TFrame");
  EXPECT_EQ(head.tick->property("look").toString(), "StudyOff.TCheckbutton");
  // Every study has its head.
  for (const auto& study : STUDIES) EXPECT_TRUE(pages.rows().heads().contains(study.job_label)) << study.job_label;
}

TEST(Pages, TheSourcesButtonAsksTheHostEachTime) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  // Starts as null and is checked before the clicks, so a reworded button gives a clear failure
  // and not a crash.
  QPushButton* sources = nullptr;
  for (auto* button : pages.page("Site analysis")->content()->findChildren<QPushButton*>())
    if (button->text() == "Where this data comes from") sources = button;
  ASSERT_NE(sources, nullptr);
  sources->click();
  // The second click shows that the button does not switch itself off or remember that it was
  // used.
  sources->click();
  EXPECT_EQ(host.sources, 2);
}

TEST(Pages, BrowseReplacesTheFolderOnlyWhenOneIsChosen) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  // The Tables folder is the last text box on the General page. The final check reads the
  // tables_folder setting, which would not change if another box had come last.
  auto* folder = pages.page("General")->content()->findChildren<QLineEdit*>().back();
  std::optional<std::string> answer;
  std::string title;
  // Stands in for the folder dialog and keeps the title it was asked with. It returns answer by
  // reference to the local, which is empty at first, as if cancelled, and set before the second
  // call.
  pages.rows().set_ask_folder([&](QWidget*, const std::string& asked) {
    title = asked;
    return answer;
  });
  folder->setText("/kept");
  pages.rows().browse(*folder, "Tables");
  EXPECT_EQ(folder->text(), "/kept");
  EXPECT_EQ(title, "Tables");
  answer = "/chosen";
  pages.rows().browse(*folder, "Tables");
  // Read through the settings and not from the box, which shows that the chosen folder would also
  // be saved.
  EXPECT_EQ(pages.settings().text("tables_folder"), "/chosen");
}

TEST(Pages, ExplanationsNameTheirStudyAndTheirMixType) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  const std::pair<const char*, const char*> days[] = {
      {"Solar analysis", "solar analysis"}, {"Shadow diagram", "shadow diagram"}, {"Sun views", "sun views"}};
  for (const auto& [page, study] : days) {
    // Starts with the first row so the pointer is never null, then moves to the row that lies on
    // the page in question. The rows of all pages are in one list, so the page has to be asked.
    auto* row = pages.rows().toggle_rows().front();
    for (auto* candidate : pages.rows().toggle_rows())
      if (pages.page(page)->content()->isAncestorOf(candidate)) row = candidate;
    const auto buttons = row->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 3);
    std::vector<std::string> titles;
    // The titles are gathered in order and compared as a whole afterwards, while each tooltip
    // found on the way has to end with the name of the study whose page it is on.
    for (auto* button : buttons) {
      titles.push_back(utf8_text(button->text()));
      for (auto* child : button->children())
        if (auto* tip = dynamic_cast<Tooltip*>(child)) {
          EXPECT_TRUE(tip->explanation().detail.ends_with(std::string{"Only the "} + study + " reads this row."));
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Winter solstice", "Spring equinox", "Summer solstice"})) << page;
  }
  // Picks the box by its place among the text boxes of the Yield page. The check on "70", the
  // factory share of the two-bedroom type, catches a box added or moved before it.
  auto* share = pages.page("Yield")->content()->findChildren<QLineEdit*>().at(12);
  ASSERT_EQ(share->text(), "70");
  for (auto* child : share->children())
    if (auto* tip = dynamic_cast<Tooltip*>(child)) {
      EXPECT_EQ(tip->explanation().title, "2 Bedroom in the mix");
    }
}

TEST(Pages, ChoosingAZoneLayerAsksForItsNames) {
  auto app = make_app();
  HostStub host;
  Pages pages(host);
  auto* layer = pages.page("Solar analysis")->content()->findChildren<QComboBox*>().at(5);
  layer->addItems({"Zones", "Other"});
  // The signal is sent by hand because Qt emits it for a choice made by the user, not for one made
  // by code. The host is asked once, with the key of the layer setting and not the name of the
  // layer that was chosen.
  emit layer->activated(1);
  EXPECT_EQ(host.offered, (std::vector<std::string>{"communal_layer"}));
}

}  // namespace
}  // namespace quembra::app::window::pages
