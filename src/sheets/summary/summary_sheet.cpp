/*
 * Builds the controls table in two stages: the bundle is first turned into a flat list of rows in
 * reading order, and the drawing then walks that list from top to bottom. The kind of a row,
 * "section", "head" or "row", is the only link between the stages and decides both what is drawn
 * and how deep the row is. One running y holds the last rule drawn, so each row's depth moves
 * everything after it, including the footnote and source credit. Missing controls become words or
 * a dash rather than dropping their row.
 */
#include "sheets/summary/summary_sheet.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "sheets/drawing/sheet_text.hpp"
#include "studies/drawing/placer.hpp"
#include "core/text.hpp"
#include "site/plane/future.hpp"
#include "site/sources.hpp"

namespace quembra::sheets {

namespace {

constexpr std::string_view PLAN_WORDS = "LOCAL ENVIRONMENTAL PLAN";
constexpr std::string_view DCP_WORDS = "DEVELOPMENT CONTROL PLAN";

// Sheet millimetres, from the table's left edge at x = 0. Positions pass through drawing.mm before
// use, while lettering heights are handed over as they are.
constexpr double TABLE_MM = 372.0;
constexpr double LABEL_X_MM = 0.7;
constexpr double CONTROL_X_MM = 60.4;
constexpr double BODY_MM = 3.9;
// Serves both as the drop from a rule to the first line of text and as the spacing between wrapped
// lines.
constexpr double LINE_STEP_MM = 5.2;
// Negative because y falls down the sheet; the table's title stands above zero.
constexpr double FIRST_RULE_MM = -6.3;
constexpr double SECTION_DEPTH_MM = 9.6;
constexpr double ROW_DEPTH_MM = 7.6;
constexpr double SUMMARY_TITLE_MM = 8.2;
constexpr double COLUMN_GAP_MM = 1.0;  // kept clear before the next column or the table's edge
constexpr std::string_view TABLE_PART = "Table";
constexpr std::string_view FOOTNOTE =
    "Controls are read from the NSW ePlanning register at the site. Council DCP rows are left for manual entry.";

// One decimal with thousands separators: 12,345.7.
std::string area(double value) { return core::grouped(value, 1); }

// An area of zero counts as unknown, so the rows worked out from it show a dash or leave out their
// figure instead of stating 0.0 sqm.
std::optional<double> known_area(const site::SummaryBundle& bundle) {
  if (!bundle.site_area_m2 || *bundle.site_area_m2 == 0.0) return std::nullopt;
  return bundle.site_area_m2;
}

std::vector<std::string> one(std::string line) { return {std::move(line)}; }

// Empty lines are kept, and empty text gives one empty line, so the result is never empty.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  out.push_back(text.substr(start));
  return out;
}

// Body characters that fit in the width by the lettering measure, at least one.
std::size_t characters_within(double width_mm) {
  // Measured by the width of "M" and rounded down. The floor of one keeps a column narrower than a
  // letter from asking for a wrap at zero characters.
  const double fit = std::floor(width_mm / studies::lettering("M", BODY_MM).width_mm);
  return fit >= 1.0 ? static_cast<std::size_t>(fit) : 1;
}

// The code and purpose are joined by a dash when both are known; either stands alone without one,
// and neither gives "-".
std::vector<std::string> land_use(const site::SiteControls& controls) {
  std::vector<std::string> parts;
  if (controls.zone_code()) parts.push_back(*controls.zone_code());
  if (controls.zone_purpose()) parts.push_back(*controls.zone_purpose());
  return one(parts.empty() ? "-" : core::join(parts, " - "));
}

// One line for each item, with its significance in brackets only when it is recorded.
std::vector<std::string> heritage(const site::SiteControls& controls) {
  if (controls.heritage().empty()) return one("No heritage item mapped on the site");
  std::vector<std::string> lines;
  for (const auto& [name, significance] : controls.heritage())
    lines.push_back(significance ? fmt::format("{} ({})", name, *significance) : name);
  return lines;
}

std::vector<std::string> separation() {
  std::vector<std::string> lines;
  for (const auto& band : site::ADG_SEPARATION)
    lines.push_back(fmt::format("{}: {} m between habitable rooms, {} m to a side or rear boundary", band.storeys(),
                                core::general(band.between_m()), core::general(band.boundary_m())));
  return lines;
}

// The rule's wording is kept even without a site area; only the figure depends on it. A share of
// 0.25 on 1,200 sqm adds "= 300.0 sqm".
std::vector<std::string> share_of_site(std::string first, double share, const std::optional<double>& site_area) {
  std::vector<std::string> lines{std::move(first)};
  if (site_area) lines.push_back("= " + area(share * *site_area) + " sqm");
  return lines;
}

}  // namespace

std::string plan_section(const site::SiteControls& controls) {
  // Upper case comes first because the search below is for capitals. "Sydney Local Environmental
  // Plan 2012" becomes "SYDNEY LEP 2012", a missing name becomes just "LEP", and a name without
  // those words stays whole in capitals.
  std::string name = core::ascii_upper(controls.epi_name().value_or(std::string(PLAN_WORDS)));
  if (const auto at = name.find(PLAN_WORDS); at != std::string::npos) name.replace(at, PLAN_WORDS.size(), "LEP");
  return name;
}

std::string council_section(const site::SiteControls& controls) {
  // A council name of only spaces is treated like a missing one, so the heading never starts with
  // a blank.
  const std::string council = controls.lga_name() ? core::trimmed(*controls.lga_name()) : std::string();
  return council.empty() ? std::string(DCP_WORDS) : council + " " + std::string(DCP_WORDS);
}

std::vector<SummaryRow> summary_rows(const site::SummaryBundle& bundle) {
  const site::SiteControls& controls = bundle.controls;
  const std::optional<double> site_area = known_area(bundle);
  std::vector<SummaryRow> rows;
  // These three helpers set the kind strings that summary_drawing compares against, so a new or
  // renamed kind has to be handled there too.
  const auto section = [&](std::string label) { rows.emplace_back("section", std::move(label)); };
  const auto head = [&] { rows.emplace_back("head", "", one("CONTROLS")); };
  // A row given no lines keeps its label and a blank controls cell.
  const auto row = [&](std::string label, std::vector<std::string> lines = {}) {
    rows.emplace_back("row", std::move(label), std::move(lines));
  };

  section("SITE INFO");
  row("ADDRESS", one(bundle.site_address));
  row("DP", one(bundle.lot_description));
  if (site_area) row("SITE AREA", {area(*site_area) + " sqm", "(cadastral boundary, confirm against survey)"});
  else row("SITE AREA", one("-"));

  section("PROJECT SUMMARY");
  row("RESIDENTIAL MIX");
  row("COMMERCIAL AREA (sqm)");
  row("CAR PARKING");

  section(plan_section(controls));
  head();
  row("LAND USE", land_use(controls));
  row("BUILDING HEIGHT (m)", one(controls.max_height_m() ? core::fixed(*controls.max_height_m(), 0) + "m"
                                                         : "No height of building control mapped"));
  row("FLOOR SPACE RATIO", one(controls.fsr() ? core::fixed(*controls.fsr(), 2) + ":1" : "No FSR control mapped"));
  // Needs both the ratio and the area. A ratio of 2.5 on 1,200 sqm gives "3,000.0 sqm" and,
  // beneath it, "(2.50 x 1,200.0 sqm site area)".
  if (controls.fsr() && site_area)
    row("GROSS FLOOR AREA (sqm)",
        {area(*controls.fsr() * *site_area) + " sqm",
         "(" + core::fixed(*controls.fsr(), 2) + " x " + area(*site_area) + " sqm site area)"});
  else row("GROSS FLOOR AREA (sqm)", one("-"));
  row("MIN. LOT SIZE (sqm)", one(controls.min_lot_size_m2() ? core::grouped(*controls.min_lot_size_m2(), 0) + " sqm"
                                                            : "No minimum lot size mapped"));
  row("HERITAGE", heritage(controls));

  section(council_section(controls));
  head();
  for (const char* label :
       {"DWELLING MIX", "SETBACK", "MIN. LANDSCAPE AREA", "CAR PARKING", "BICYCLE PARKING", "MOTORCYCLE PARKING"})
    row(label);

  section("APARTMENT DESIGN GUIDE");
  head();
  row("3F. VISUAL PRIVACY / BUILDING SEPARATION", separation());
  row("3D. COMMUNAL OPEN SPACE",
      share_of_site("Communal open space has a minimum area equal to 25% of the site", 0.25, site_area));
  row("3E. DEEP SOIL ZONE", share_of_site("6m minimum dimension, and equal to 7% of the site area", 0.07, site_area));
  // The long rules are broken by hand here, and each piece is still wrapped on its own when drawn,
  // so a piece wider than the column would take a further line.
  row("4A. SOLAR AND DAYLIGHT ACCESS", {"Living rooms and private open spaces of at least 70% of apartments in a",
                                        "building receive a minimum of 2 hours direct sunlight between 9 am and 3 pm",
                                        "at mid winter in the Sydney Metropolitan Area"});
  row("4B. NATURAL VENTILATION", {"At least 60% of apartments are naturally cross ventilated in the first nine",
                                  "storeys of the building. Apartments at ten storeys or greater are deemed to",
                                  "be cross ventilated only if any enclosure of the balconies at these levels",
                                  "allows adequate natural ventilation and cannot be fully enclosed"});
  return rows;
}

Drawing summary_drawing(const site::SummaryBundle& bundle, double scale) {
  Drawing drawing(scale, std::string(SUMMARY_WORD));
  TextStyle left;
  left.justification = "Left";
  const double label_x = drawing.mm(LABEL_X_MM);
  const double control_x = drawing.mm(CONTROL_X_MM);
  const auto rule = [&](double y) {
    const std::array<Point2, 2> ends{Point2{0.0, y}, Point2{drawing.mm(TABLE_MM), y}};
    drawing.line(TABLE_PART, ends);
  };

  drawing.text(TABLE_PART, "SUMMARY OF CONTROLS", {label_x, drawing.mm(2.0)}, SUMMARY_TITLE_MM, left);
  // From here y is the rule above the row being drawn, and it only moves down.
  double y = drawing.mm(FIRST_RULE_MM);
  rule(y);
  for (const SummaryRow& row : summary_rows(bundle)) {
    const double first = y - drawing.mm(LINE_STEP_MM);
    if (row.kind() == "section") {
      drawing.text(TABLE_PART, row.label(), {label_x, first}, BODY_MM, left);
    } else if (row.kind() == "head") {
      drawing.text(TABLE_PART, "CONTROLS", {control_x, first}, BODY_MM, left);
    }
    // Labels and controls wrap inside their columns, a line a step.
    std::size_t lines = 1;
    // Starting `lines` at one keeps a row without controls at its single-line depth and stops the
    // unsigned subtraction below from wrapping round.
    if (row.kind() == "row") {
      const auto column = [&](const std::vector<std::string>& texts, double x, double width_mm) {
        // Counts across all the texts of the column, so a text starts below the wrapped lines of
        // the one before it.
        std::size_t i = 0;
        for (const std::string& text : texts)
          for (const std::string& line : lines_of(wrapped(text, characters_within(width_mm))))
            drawing.text(TABLE_PART, line, {x, first - drawing.mm(LINE_STEP_MM * static_cast<double>(i++))}, BODY_MM,
                         left);
        // The deeper of the two columns sets the row's depth, so a long label cannot run into the
        // next row.
        lines = std::max(lines, i);
      };
      // The label column has 60.4 - 0.7 - 1.0 = 58.7 mm to wrap in, and the controls 372.0 - 60.4
      // - 1.0 = 310.6 mm.
      column({row.label()}, label_x, CONTROL_X_MM - LABEL_X_MM - COLUMN_GAP_MM);
      column(row.controls(), control_x, TABLE_MM - CONTROL_X_MM - COLUMN_GAP_MM);
    }
    const std::size_t extra = lines - 1;
    y -= row.kind() == "section" ? drawing.mm(SECTION_DEPTH_MM)
                                 : drawing.mm(ROW_DEPTH_MM + LINE_STEP_MM * static_cast<double>(extra));
    rule(y);
  }

  // y is now the table's bottom rule, so the footnote and credit follow however long the table
  // grew.
  drawing.text(TABLE_PART, std::string(FOOTNOTE), {label_x, y - drawing.mm(8.0)}, SMALL_MM, left);
  const std::vector<std::string> slugs = bundle.sources_used();
  const std::string credit = site::credit_line(site::named(slugs));
  // Without a credit nothing is drawn below the footnote. Otherwise its lines are fitted to the
  // table's width and stand 13, 17, 21 mm and so on below the last rule.
  if (!credit.empty()) {
    TextStyle grey = left;
    grey.colour = std::string(CADASTRE_GREY);
    const std::vector<std::string> lines = credit_lines(credit, TABLE_MM);
    for (std::size_t r = 0; r < lines.size(); ++r)
      drawing.text(TABLE_PART, lines[r], {label_x, y - drawing.mm(13.0 + 4.0 * static_cast<double>(r))}, CREDIT_MM,
                   grey);
  }
  return drawing;
}

}  // namespace quembra::sheets
