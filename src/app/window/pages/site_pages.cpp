// The Site analysis and Yield pages.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/jobs.hpp"
#include "app/studies.hpp"
#include "app/window/icons.hpp"
#include "app/window/info_band.hpp"
#include "app/window/pages/builders.hpp"
#include "app/window/pages/explanations.hpp"
#include "app/window/pages/panel.hpp"
#include "app/window/pages/rows.hpp"
#include "app/window/toggles.hpp"

namespace quembra::app::window::pages {

namespace {

// All five fields are plain strings filled by position, so two swapped in a table still compile
// and show up only as wrong text or a wrong key on the page. The key names the setting; the other
// four are what the person sees.
struct SiteToggle {
  const char* text;
  const char* key;
  const char* title;
  const char* icon;
  const char* detail;
};

// Exactly three entries, because toggle_row takes its table as a reference to an array of three. A
// fourth output needs that parameter changed as well, or the call no longer compiles.
constexpr SiteToggle SHEET_TOGGLES[] = {
    {"Context", "site_context", "Context Analysis sheet", "site_analysis",
     "Land use by LEP zone, schools and hospitals, heritage items, rail, bus stops and routes, stations, 5 and 10 "
     "minute walking catchments, place and street names, and the site, at the context scale below."},
    {"Site", "site_site", "Site Analysis sheet", "site_analysis",
     "The boundary with its dimensions and corner levels, the fall, contours, neighbours with storeys and zone, "
     "trees, poles, hydrants, driveways, parking, noise sources, sun path and winds, at whichever scale from 1:200 "
     "to 1:750 fits the site."},
    {"Controls", "site_summary", "Summary of Controls layout", "subset",
     "The planning-controls table on a layout of its own: zone, height, FSR and the floor area it allows, minimum "
     "lot size, heritage and the ADG figures; council DCP rows are ruled up empty."},
};
// Laid out as the sheet table above and bound by the same count of three.
constexpr SiteToggle PROJECT_TOGGLES[] = {
    {"Future context", "site_future", "Future Context (what the controls allow next door)", "being_tested",
     "Each building near the site on land zoned for flats, raised to the storeys the LEP height allows, drawn "
     "dashed in magenta and stood as slabs on \"Site Context.Future buildings\"."},
    {"3D context", "site_model", "Context Model in 3D (terrain, blocks, neighbours)", "model",
     "The terrain as one mesh from the contours, every street block kerbed, and one slab per neighbouring "
     "building, on \"Site Context.Terrain\", \"Site Context.Roads\" and \"Site Context.Buildings\"."},
    {"Location", "site_location", "Set the project location from the address", "address",
     "Sets Archicad's project location at the site's centre, only when the site is placed at the project origin "
     "and the location is still a city preset; north is left unchanged."},
};

// Puts a label and its three toggles on one grid row. The counter comes in by reference and is
// raised once, after the toggles are placed in column 1, so the caller's next control starts on
// the row below: called with 4, it fills row 4 and leaves 5.
void toggle_row(Rows& rows, Panel* box, int& row, const char* label_text, const char* detail,
                const SiteToggle (&toggles)[3]) {
  rows.label(box, row, label_text, {}, detail);
  auto* line = rows.toggles(box);
  // Table order is the order in which the toggles are added. The arguments run key, text, icon,
  // title, detail, which is not the field order of SiteToggle.
  for (const auto& toggle : toggles)
    rows.toggle(line, toggle.key, toggle.text, toggle.icon, toggle.title, toggle.detail);
  box->grid()->addWidget(line, row, 1, Qt::AlignLeft);
  ++row;
}

}  // namespace

// Fills one panel from the top down, with the same row counter handed from call to call, so moving
// a call moves its control on the page. This page leaves nothing in PageParts, hence the unnamed
// parameter.
void build_site(Rows& rows, QWidget* page, PageParts&) {
  Panel* box = rows.panel(page, 0);
  rows.head(box, "study_site", "Site analysis", "site", SITE_JOB);
  rows.caption(box, 1,
               "Type the address, light the outputs, press Run. A few minutes: the public data services are slow "
               "and are asked for everything at once.");
  auto* sources = new QPushButton(QStringLiteral("Where this data comes from"), box);
  // The icon lookup can come back empty; the button then shows its text alone.
  if (const auto picture = icons().named("info", 16)) sources->setIcon(QIcon(*picture));
  new Tooltip(*sources, std::string{detail_of("sources")}, "Where this data comes from");
  // The lambda holds rows by reference, so the Rows object has to live as long as the button can
  // be pressed. Naming the button as context drops the connection when the button is destroyed.
  QObject::connect(sources, &QPushButton::clicked, sources, [&rows] { rows.host().show_sources(); });
  // The button sits in a holder with a stretch after it, which takes up the spare width. Put
  // straight into the grid cell, the button would be pulled across the whole column.
  auto* hold = new QWidget(box);
  auto* line = new QHBoxLayout(hold);
  line->setContentsMargins(0, 2, 0, 6);
  line->addWidget(sources);
  line->addStretch(1);
  box->grid()->addWidget(hold, 2, 0);
  // The caption was given row 1 and the button's holder row 2, so the counted rows begin at 3.
  // Another fixed row above means raising this start too.
  int row = 3;
  rows.entry(box, row, "site_address", "Address",
             "Street address of the site, e.g. \"10 Sample Street, Exampleton NSW 2999\".");
  toggle_row(rows, box, row, "Sheets", "Which of the three drawings to make. Lit is made.", SHEET_TOGGLES);
  toggle_row(rows, box, row, "Project", "What is put into the project itself, beyond the sheets. Lit is done.",
             PROJECT_TOGGLES);
  rows.entry(box, row, "site_scale", "Context scale",
             "Denominator of the context sheet's scale. 1:3000 on the office's A1 sheets.");
  // The label is also a key in tile_rows.cpp, where tile_row_of matches it letter for letter and
  // throws for a label it does not hold. Reword both together.
  rows.tiles(box, row, "site_anchor", "Site lands at", "Where the site goes in the project's frame.");
  rows.entry(box, row, "site_radius", "Model radius (m)",
             "How far each way around the site the 3D model reaches. Blank: the site sheet's.");
  rows.entry(box, row, "site_future_reach", "Future reach (m)",
             "How far from the site's boundary a building is still its future context.");
  rows.folder_row(box, row, "site_out", "Run folder",
                  "Where what was fetched is saved. Blank is Documents\\Quembra\\site-analysis.");
}

// Builds two panels, the slabs to count first and the factors after them. The variables box and
// row are reused for the second panel, so a control added below the switch lands there.
void build_yield(Rows& rows, QWidget* page, PageParts&) {
  Panel* box = rows.panel(page, 0);
  rows.head(box, "study_yield", "Area and yield", "yield", YIELD_JOB);
  rows.caption(box, 1,
               "The slabs on the layers named below, measured and added up. Leave both empty to count every slab "
               "showing, as residential.");
  // Row 1 went to the caption, so the counter starts at 2.
  int row = 2;
  rows.picker(box, row, "yield_residential_layers", "Residential layers",
              "The layers whose slabs are residential floor.");
  rows.picker(box, row, "yield_other_layers", "Non-residential layers",
              "The layers whose slabs are any other floor: retail, office, a podium.");
  rows.tick(box, row, "yield_renovation", "Only the slabs the renovation filter shows", 0, 8, "Renovation filter");
  rows.entry(box, row, "yield_site_area", "Site area (m²)",
             "Blank reads it at the address on the Site analysis page, when one is typed.");
  rows.entry(box, row, "yield_target_fsr", "Target FSR",
             "Blank reads the LEP's control at the address, when one is typed.");
  rows.entry(box, row, "yield_target_units", "Target units",
             "The unit count the brief asks for, beside the yield. Blank leaves it out.");
  rows.entry(box, row, "yield_view", "View beside the table",
             "A view in the View Map, such as the massing in axonometric. Blank: the table alone.");

  // This panel gets its title from the call and has no head or caption rows, so its own grid
  // counts from 0 again.
  box = rows.panel(page, 1, "Factors and mix");
  row = 0;
  rows.entry(box, row, "yield_gfa_residential", "GBA to GFA, residential",
             "The share of the residential GBA that is GFA.");
  rows.entry(box, row, "yield_gfa_other", "GBA to GFA, other", "The share of the non-residential GBA that is GFA.");
  rows.entry(box, row, "yield_nsa_residential", "GFA to NSA, residential",
             "The share of the residential GFA that is net saleable.");
  rows.entry(box, row, "yield_nsa_other", "GFA to NSA, other",
             "The share of the non-residential GFA that is net saleable or lettable.");
  // One line per entry of MIX_ROWS, with the share and size keys both derived from that entry. A
  // new unit type in that table therefore gets its line here with no change to this page.
  for (const auto& mix : MIX_ROWS) rows.mix_row(box, row, mix.name, mix_key(mix, "share"), mix_key(mix, "size"));
}

}  // namespace quembra::app::window::pages
