/*
 * Checks what a reader would see on the layouts of a simulated project and returns each finding as
 * a sentence. Elements are turned into outlines or text boxes in metres of paper, those inside a
 * Drawing first going through its frame's placement; plain geometric tests then judge page edges,
 * title block, frames, scales, text size, overlaps, studies and legend colours. The findings
 * gather in one list per project, which the report shortens and the test assertion turns into pass
 * or failure. A separate check works on the storeys themselves, looking for legends drawn over
 * other content, and a small area helper stands alone.
 */
#include "drawn_checks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "render.hpp"
#include "render_support.hpp"
#include "archicad/sheet_geometry.hpp"
#include "studies/drawing/colour_difference.hpp"
#include "sheets/drawing/sheet_text.hpp"

namespace quembra::testing {

namespace {

using Json = nlohmann::json;
using archicad_sim::render::number;
using archicad_sim::render::Point;
using Bounds_ = archicad_sim::render::Bounds;

constexpr double TOLERANCE_M = 0.0001;  // a tenth of a millimetre of paper
constexpr double TEXT_SHRINK = 0.02;    // of a text's height, so texts set line under line do not count as overlapping

using Ring = std::vector<Point>;

// A text's box on paper: its characters x 0.6 x height by its height per line, turned by its angle about its anchor.
Ring text_box(const Json& request, Point at, double height_mm, double angle, double shrink = 0.0) {
  const std::string text = request.value("text", "");
  const auto lines = archicad_sim::text_lines(text);
  const double h = height_mm / 1000.0;
  const double w = sheets::text_width_mm(text, height_mm) / 1000.0;
  // The first line takes one text height and each further line adds one pitch, so a single line is
  // exactly h high.
  const double box_h = h + archicad_sim::TEXT_LINE_PITCH * h * static_cast<double>(lines.size() - 1);
  const auto [fx, fy] = archicad_sim::text_anchor(request);
  // The anchor is the origin here: fx of the width lies to its left and the rest to its right.
  // With fx 0.5 and a width of 40 mm the box runs from -20 to 20 mm. The shrink is a share of the
  // text height and comes off all four sides, so 0.02 of a 2.5 mm text takes 0.05 mm from each.
  const double x0 = -fx * w + shrink * h, x1 = (1 - fx) * w - shrink * h;
  const double y0 = -fy * box_h + shrink * h, y1 = (1 - fy) * box_h - shrink * h;
  const double c = std::cos(angle), s = std::sin(angle);
  Ring out;
  // Corners go round in order, since the edge tests join neighbours and close the last to the
  // first. Each is turned about the anchor by the angle in radians and then moved to it.
  for (const auto& [u, v] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
    out.push_back({at.x + u * c - v * s, at.y + u * s + v * c});
  return out;
}

// Anything that is not an array gives an empty ring, and entries that are not objects are dropped,
// so callers can pass a missing field's default straight in.
Ring points_of(const Json& list) {
  Ring out;
  if (!list.is_array()) return out;
  for (const auto& p : list)
    if (p.is_object()) out.push_back({number(p, "x"), number(p, "y")});
  return out;
}

// Separating axes of two convex rings: true when their insides meet.
bool overlap(const Ring& a, const Ring& b) {
  for (const Ring* r : {&a, &b})
    for (std::size_t i = 0; i < r->size(); ++i) {
      const Point p = (*r)[i], q = (*r)[(i + 1) % r->size()];
      // The edge's normal is left at its own length, because both rings are projected on the same
      // axis and only the order of the intervals matters.
      const double nx = -(q.y - p.y), ny = q.x - p.x;
      double a0 = INFINITY, a1 = -INFINITY, b0 = INFINITY, b1 = -INFINITY;
      for (const auto& v : a) a0 = std::min(a0, v.x * nx + v.y * ny), a1 = std::max(a1, v.x * nx + v.y * ny);
      for (const auto& v : b) b0 = std::min(b0, v.x * nx + v.y * ny), b1 = std::max(b1, v.x * nx + v.y * ny);
      // One axis with a gap proves the rings apart. Equality counts as a gap, so boxes that merely
      // share an edge do not overlap.
      if (a1 <= b0 || b1 <= a0) return false;
    }
  return true;
}

// Whether the segment crosses the open rectangle (Liang-Barsky).
bool crosses(Point p, Point q, double x0, double y0, double x1, double y1) {
  // t0 to t1 is the part of the segment, as a share of its length, still within the bounds handled
  // so far. From (0, 1) to (4, 1) against x 1 to 3 and y 0 to 2, the x step leaves 0.25 to 0.75
  // and the y step leaves that alone, so it crosses.
  double t0 = 0, t1 = 1;
  const double dx = q.x - p.x, dy = q.y - p.y;
  for (const auto& [d, lo, hi, v] : {std::tuple{dx, x0, x1, p.x}, std::tuple{dy, y0, y1, p.y}}) {
    // A segment with no extent along this axis cannot be divided by d: it is either outside the
    // band for its whole length, or the band sets no limit. Running along an edge counts as
    // outside.
    if (std::abs(d) < 1e-15) {
      if (v <= lo || v >= hi) return false;
      continue;
    }
    double a = (lo - v) / d, b = (hi - v) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a), t1 = std::min(t1, b);
    // An empty or single-point remainder means the segment misses the rectangle or only touches
    // its corner or edge.
    if (t0 >= t1) return false;
  }
  return true;
}

// Within the convex ring, or no further outside than the tolerance.
bool inside_convex(const Ring& ring, Point p, double tolerance) {
  // The sign of the shoelace sum tells which way the ring runs, so corners given clockwise or
  // counter-clockwise both work.
  double twice_area = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i], b = ring[(i + 1) % ring.size()];
    twice_area += a.x * b.y - b.x * a.y;
  }
  const double sense = twice_area < 0 ? -1.0 : 1.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i], b = ring[(i + 1) % ring.size()];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // A doubled corner makes an edge of no length, which has no side to test and would divide by
    // zero below.
    if (len == 0) continue;
    // The cross product over the edge's length is the point's distance from the edge in metres,
    // negative on the outer side. With a tolerance of 0.0001, a point 0.05 mm outside passes and
    // one 0.2 mm outside fails.
    if (sense * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len < -tolerance) return false;
  }
  return true;
}

// What one element shows on paper: its outline's points (a fill, line or
// picture), or the box of a text, which also enters the overlap check.
struct Shown {
  std::string what;
  Ring points;
  bool text = false;
  Ring box;                // a text's box, shrunk a little for the overlap check
  double height_mm = 0.0;  // a text's height on paper
  std::string colour;      // a fill's, as painted
};

// Picks the most telling label at hand for the fault messages: the text itself, then an element ID
// on the element, one in its request, a name, and last the guid.
std::string describe(const Json& e) {
  const std::string type = e.value("type", "");
  const Json r = e.value("request", Json::object());
  if (r.contains("text")) return fmt::format("{} \"{}\"", type, r.value("text", ""));
  if (!e.value("elementId", "").empty()) return fmt::format("{} {}", type, e.value("elementId", ""));
  if (r.contains("elementId")) return fmt::format("{} {}", type, r.value("elementId", ""));
  if (e.contains("name") && !e.value("name", "").empty()) return fmt::format("{} \"{}\"", type, e.value("name", ""));
  return fmt::format("{} {}", type, e.value("guid", ""));
}

// The element as it stands on paper through `place` (identity on a layout), its
// texts `magnified` from their paper height; nothing for what is not drawn.
std::optional<Shown> shown(const Json& project, const Json& e, const std::function<Point(Point)>& place,
                           double magnified, double turned) {
  const std::string type = e.value("type", "");
  const Json r = e.value("request", Json::object());
  // The fields are filled by position, so a change to the order of Shown's members must be
  // followed here and wherever else a Shown is built from a brace list.
  Shown s{describe(e), {}, false, {}, 0.0, {}};
  if (type == "Hatch") {
    // Only the first contour serves as the outline; later ones do not enter the checks.
    if (r.contains("contours") && !r["contours"].empty())
      s.points = points_of(r["contours"][0].value("points", Json::array()));
    else s.points = points_of(r.value("coordinates", Json::array()));
    s.colour = archicad_sim::fill_colour(project, r);
  } else if (type == "PolyLine") {
    s.points = points_of(r.value("coordinates", Json::array()));
  } else if (type == "Text") {
    const Json at = r.value("coordinate", Json::object());
    const Point p = place({number(at, "x"), number(at, "y")});
    const double h = archicad_sim::text_height_mm(e) * magnified, angle = number(r, "angle") + turned;
    // The full box is kept for the page and frame tests, while the shrunk one goes to the overlap
    // tests, where closely set lines would otherwise collide.
    s.points = text_box(r, p, h, angle);
    s.box = text_box(r, p, h, angle, TEXT_SHRINK);
    s.text = true;
    s.height_mm = h;
    // The anchor went through `place` already and the box was built around it on paper, so the
    // text must leave before the loop below places the points again.
    return s;
  } else if (type == "Picture" || (type == "Drawing" && r.contains("box"))) {
    const Json b = r.value("box", Json::object());
    const double x0 = number(b, "xMin"), y0 = number(b, "yMin"), x1 = number(b, "xMax"), y1 = number(b, "yMax");
    // The box gives the unturned size, and the turn is about its lower left corner (xMin, yMin),
    // which stays where it is.
    const double a = number(r, "angle"), c = std::cos(a), sn = std::sin(a);
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {x1 - x0, 0.0}, {x1 - x0, y1 - y0}, {0.0, y1 - y0}})
      s.points.push_back({x0 + u * c - v * sn, y0 + u * sn + v * c});
  } else {
    return std::nullopt;
  }
  for (auto& p : s.points) p = place(p);
  // An element whose outline has no usable points is treated as not drawn, so it raises no fault.
  if (s.points.empty()) return std::nullopt;
  return s;
}

// The study a name stands under: its leading "NN |", when that is one of the tool's prefixes.
std::string study_of(const std::string& name) {
  static const std::set<std::string> studies{"14 |", "15 |", "16 |", "17 |", "18 |"};
  const std::string lead = name.substr(0, 4);
  // "14 | Walls" gives "14 |", bar included. A bare "14 |" or an unlisted number gives an empty
  // string, which callers read as belonging to no study.
  return name.size() > 4 && name[4] == ' ' && studies.count(lead) ? lead : "";
}

std::map<long long, std::string> layer_names(const Json& project) {
  std::map<long long, std::string> out;
  for (const auto& layer : project.value("layers", Json::array()))
    out[layer.value("index", 0LL)] = layer.value("name", "");
  return out;
}

bool in_series(double scale) {
  // The tolerance is relative, as the scale comes out of a division: for 1:100 anything within
  // 0.0001 of 100 counts as that scale.
  return std::any_of(std::begin(archicad::SERIES_SCALES), std::end(archicad::SERIES_SCALES),
                     [&](double s) { return std::abs(s - scale) < 1e-6 * s; });
}

// All in metres, converted from the millimetres of the layout settings. `block` is the width kept
// free for the title block, measured inwards from the right margin.
struct Page {
  double w, h, left, right, top, bottom, block;
};

// A swatch is a fill no larger than this on paper with a label beside it, within three of its sides to its right.
constexpr double SWATCH_MOST_M = 0.012;

Bounds_ extent(const Ring& ring) {
  Bounds_ b;
  for (const auto& p : ring) b.add(p);
  return b;
}

studies::Lab lab_of_hex(const std::string& hex) {
  // Reads two hex digits each at positions 1, 3 and 5, skipping the leading character. The string
  // must be seven characters long, which the legend check tests before calling, and std::stoi
  // throws if a pair does not start with a hex digit.
  const auto byte = [&](int at) { return std::stoi(hex.substr(static_cast<std::size_t>(at), 2), nullptr, 16); };
  return studies::lab_of(studies::Rgb{byte(1), byte(3), byte(5)});
}

// On a sheet with a legend, each fill it shows looks like one of the legend's
// swatches: a swatch in another pen leaves its fills unkeyed. (A swatch whose
// band no fill shows is a sound key, so the check runs from the fills.)
void legend_faults(const std::string& name, const std::vector<Shown>& fills, const std::vector<Shown>& texts,
                   std::vector<std::string>& faults) {
  std::vector<std::pair<const Shown*, const Shown*>> swatches;  // with its label
  std::vector<const Shown*> keyed;
  for (const Shown& f : fills) {
    const Bounds_ b = extent(f.points);
    // The longer side decides both whether the fill is small enough and how far away its label may
    // start. A swatch 10 mm wide that ends at x = 50 mm takes a label starting from 49.9 to 80 mm,
    // provided their heights meet.
    const double side = std::max(b.right - b.left, b.top - b.bottom);
    const Shown* label = nullptr;
    if (side <= SWATCH_MOST_M)
      for (const Shown& t : texts) {
        const Bounds_ tb = extent(t.box);
        if (tb.left >= b.right - TOLERANCE_M && tb.left <= b.right + 3 * side && tb.bottom < b.top &&
            tb.top > b.bottom) {
          label = &t;
          break;
        }
      }
    // A small fill with no label beside it is ordinary content and must be keyed like a large one.
    // Colours that are not seven characters long cannot be parsed and take no part.
    if (label && f.colour.size() == 7) swatches.emplace_back(&f, label);
    else if (!label && f.colour.size() == 7) keyed.push_back(&f);
  }
  // Without a swatch the sheet has no legend to answer to.
  if (swatches.empty()) return;
  std::set<std::string> told;
  for (const Shown* f : keyed) {
    // Many fills share a colour, so only the first of each is compared and named.
    if (!told.insert(f->colour).second) continue;
    const studies::Lab lab = lab_of_hex(f->colour);
    double nearest = INFINITY;
    const Shown *like = nullptr, *label = nullptr;
    for (const auto& [swatch, words] : swatches) {
      const double d = studies::delta_e_2000(lab, lab_of_hex(swatch->colour));
      if (d < nearest) nearest = d, like = swatch, label = words;
    }
    if (nearest > LEGEND_DELTA_E)
      faults.push_back(
          fmt::format("{}: {} in {} is like no swatch of the legend (the nearest, {} beside {}, is {}: "
                      "a CIEDE2000 difference of {:.0f})",
                      name, f->what, f->colour, like->what, label->what, like->colour, nearest));
  }
}

void check_layout(const Json& project, const Json& db, const DrawnChecks& checks, std::vector<std::string>& faults) {
  const Json set = db.value("layoutSettings", Json::object());
  const Page page{number(set, "horizontalSize", 841.0) / 1000,
                  number(set, "verticalSize", 594.0) / 1000,
                  number(set, "leftMargin") / 1000,
                  number(set, "rightMargin") / 1000,
                  number(set, "topMargin") / 1000,
                  number(set, "bottomMargin") / 1000,
                  checks.title_block_mm / 1000};
  const std::string name = db.value("name", "");
  const auto hidden = archicad_sim::hidden_layers(project, db.value("layerCombination", ""));
  const double x_lo = page.left, x_hi = page.w - page.right, y_lo = page.bottom, y_hi = page.h - page.top;
  // The x beyond which the title block begins. On a page 841 mm wide with a right margin of 10 mm
  // and a block of 100 mm it is 731 mm.
  const double room = x_hi - page.block;
  std::vector<Shown> texts;
  // Reports at most one fault per element: the first point off the page ends the test, and the
  // title block is looked at only when all points are on it.
  auto on_page = [&](const Shown& s) {
    if (!checks.on_page) return;
    for (const auto& p : s.points)
      if (p.x < x_lo - TOLERANCE_M || p.x > x_hi + TOLERANCE_M || p.y < y_lo - TOLERANCE_M ||
          p.y > y_hi + TOLERANCE_M) {
        faults.push_back(fmt::format("{}: {} runs off the page less its margins at ({:.1f}, {:.1f}) mm", name, s.what,
                                     p.x * 1000, p.y * 1000));
        return;
      }
    // Edges are tested and not just corners, since a long outline can pass through the room with
    // no corner in it. A ring of one point has no real edge, so its x alone decides as well.
    const Ring& ring = s.points;
    for (std::size_t i = 0; i < ring.size(); ++i)
      if (crosses(ring[i], ring[(i + 1) % ring.size()], room + TOLERANCE_M, y_lo, x_hi, y_hi) ||
          (ring.size() == 1 && ring[0].x > room + TOLERANCE_M)) {
        faults.push_back(
            fmt::format("{}: {} lies in the title-block room (right of {:.1f} mm)", name, s.what, room * 1000));
        return;
      }
  };
  const auto same = [](Point p) { return p; };
  const std::map<long long, std::string> layers = layer_names(project);
  const std::string study = study_of(name);
  // Layers already reported on this layout, so a layer full of another study's elements gives one
  // fault and not one per element.
  std::set<std::string> foreign;
  // An element a person reads on this sheet: big enough, and of this sheet's own study.
  auto seen = [&](const Json& e, const Shown& s) {
    // The small allowance keeps a text set exactly at the least height from failing through
    // rounding after it has been scaled.
    if (s.text && s.height_mm < checks.least_text_mm - 1e-6)
      faults.push_back(fmt::format("{}: {} is {:.2f} mm high on paper, under the least of {:g} mm", name, s.what,
                                   s.height_mm, checks.least_text_mm));
    // A layout whose name carries no study prefix may show any layer, and so may a prefixed one
    // show layers that carry none.
    if (!checks.own_study || study.empty()) return;
    const auto layer = layers.find(e.value("layer", 0LL));
    if (layer == layers.end()) return;
    const std::string other = study_of(layer->second);
    if (!other.empty() && other != study && foreign.insert(layer->second).second)
      faults.push_back(fmt::format("{}: shows {} on layer \"{}\" of another study", name, s.what, layer->second));
  };
  std::vector<Shown> frames, own_texts, fills;
  for (const auto& e : project.value("elements", Json::array())) {
    if (e.value("database", "") != db.value("guid", "") || hidden.count(e.value("layer", 0LL))) continue;
    // A Drawing whose request has a box goes through `shown` as a plain rectangle. Only one with a
    // frame and no such box is opened up further down, to check the content it shows.
    const bool placed = e.value("type", "") == "Drawing" && e.contains("frame") &&
                        !e.value("request", Json::object()).contains("box");
    if (!placed) {
      if (auto s = shown(project, e, same, 1.0, 0.0)) {
        on_page(*s);
        seen(e, *s);
        if (!s->colour.empty()) fills.push_back(*s);
        // Layout texts go into two lists: `texts` takes part in the test of text against text,
        // `own_texts` in the test against frames.
        if (s->text) texts.push_back(*s), own_texts.push_back(*s);
      }
      continue;
    }
    const Json& frame = e["frame"];
    const Ring corners = archicad_sim::render::frame_corners(frame);
    const std::string drawing = e.value("details", Json::object()).value("customName", e.value("guid", ""));
    on_page(Shown{"Drawing \"" + drawing + "\"", corners, false, {}, 0.0, {}});
    frames.push_back(Shown{"Drawing \"" + drawing + "\"", corners, false, {}, 0.0, {}});
    // The scale that is really printed: a Drawing of scale 100 shown at a ratio of 0.5 comes out
    // at 1:200. Only a ratio other than 1 is judged, so a Drawing at its own scale passes whatever
    // that scale is.
    const double ratio = number(frame, "shownRatio", 1.0), printed = number(frame, "drawingScale", 1.0) / ratio;
    if (checks.series_scales && std::abs(ratio - 1.0) > 1e-9 && !in_series(printed))
      faults.push_back(
          fmt::format("{}: Drawing \"{}\" is shrunk to 1:{:.0f}, a scale outside the series", name, drawing, printed));
    // Its title, as the Drawing tool sets it under the frame, is read like any text of the page.
    if (auto title = shown(project, archicad_sim::drawing_title_text(e), same, 1.0, 0.0)) {
      title->what = "the title of Drawing \"" + drawing + "\"";
      on_page(*title);
      texts.push_back(*title);
    }
    const std::string view = frame.value("view", "");
    // The content is reached from the frame's view to its navigator node and from there to the
    // database. If a link is absent, the frame and title have been checked but the content is
    // passed over.
    const Json* node = view.empty() ? nullptr : archicad_sim::navigator_node(project, view);
    const Json* source = node ? archicad_sim::database_of(project, node->value("database", "")) : nullptr;
    if (!source) continue;
    const std::string kind = source->value("windowType", "");
    const archicad_sim::render::Placement<Json> placement(frame);
    const auto place = [&](Point p) { return placement(p); };
    const double magnified = number(frame, "shownRatio", 1.0);
    const Json settings = project.value("viewSettings", Json::object()).value(view, Json::object());
    // This set holds the layers that the view's own layer combination hides, which can differ from
    // those hidden on the layout. Plan and worksheet elements on them are skipped below.
    const auto shown_layers = archicad_sim::hidden_layers(project, settings.value("layerCombination", ""));
    int outside = 0;
    std::string first;
    if (kind == "DocumentFrom3D") {
      // The model as the Document projects it, at the Drawing's scale: each body's extent on the page.
      for (const auto& body : archicad_sim::render::document_bodies(
               project, number(*source, "viewAzimuth", 225.0), number(*source, "viewAltitude", 30.0), shown_layers)) {
        const auto& x = body.extent;
        Shown s{"\"" + drawing + "\" " + describe(*body.element), {}, false, {}, 0.0, {}};
        for (const Point& p : {Point{x.left, x.bottom}, {x.right, x.bottom}, {x.right, x.top}, {x.left, x.top}})
          s.points.push_back(placement(p));
        // `in` stays true only while every corner is within the frame, and `partly` turns true as
        // soon as one is. The first decides the frame fault, the second whether a reader sees the
        // element.
        bool in = true, partly = false;
        for (const auto& p : s.points) {
          const bool here_in = inside_convex(corners, p, TOLERANCE_M);
          in = in && here_in, partly = partly || here_in;
        }
        if (partly) seen(*body.element, s);
        // The counter goes up for each body outside, and the test on its old value keeps the
        // description of the first one for the message.
        if (!in && outside++ == 0) first = describe(*body.element);
      }
      if (checks.inside_frames && outside > 0)
        faults.push_back(fmt::format(
            "{}: {} of the bodies of 3D Document \"{}\" in Drawing \"{}\" reach outside its "
            "frame at 1:{:.0f}, the first {}",
            name, outside, source->value("name", ""), drawing, number(frame, "drawingScale", 1.0) / magnified, first));
      continue;
    }
    if (kind != "Worksheet" && kind != "FloorPlan") continue;
    for (const auto& m : project.value("elements", Json::array())) {
      // A worksheet owns its elements through their database guid. Floor plan elements carry no
      // database at all and belong to the plan whose storey equals their floor.
      const bool here = kind == "Worksheet"
                            ? m.value("database", "") == source->value("guid", "")
                            : !m.contains("database") && m.value("floor", 0LL) == source->value("storey", 0LL);
      if (!here || shown_layers.count(m.value("layer", 0LL))) continue;
      // Points go through the placement, but a text's height and angle are no points, so the
      // frame's ratio and turn are handed over separately.
      auto s = shown(project, m, place, magnified, placement.angle);
      if (!s) continue;
      bool in = true, partly = false;
      for (const auto& p : s->points) {
        const bool here_in = inside_convex(corners, p, TOLERANCE_M);
        in = in && here_in, partly = partly || here_in;
      }
      // The frame fault names the Drawing itself, so it needs the description without the
      // Drawing's name put in front.
      const std::string bare = s->what;
      s->what = "\"" + drawing + "\" " + s->what;
      // Cut by the frame, what lies partly inside still shows.
      if (partly) seen(m, *s);
      if (partly && !s->colour.empty()) fills.push_back(*s);
      if (!in) {
        if (outside++ == 0) first = bare;
        continue;
      }
      // Only texts wholly inside the frame are compared with other texts; one that reaches outside
      // is already counted as a frame fault.
      if (s->text) texts.push_back(*s);
    }
    if (checks.inside_frames && outside > 0)
      faults.push_back(fmt::format("{}: {} of the content of Drawing \"{}\" lie outside its frame, the first {}", name,
                                   outside, drawing, first));
  }
  if (checks.legend_pens) legend_faults(name, fills, texts, faults);
  if (!checks.texts_apart) return;
  // A text of the layout's own may stand over a Drawing, as labels laid over a plan do, but not across its frame.
  for (const Shown& text : own_texts)
    for (const Shown& frame : frames) {
      bool within = true;
      // A text wholly inside the frame is allowed, and so is one wholly outside, for which the
      // overlap test below finds nothing. What remains is a text that straddles the border.
      for (const auto& p : text.box) within = within && inside_convex(frame.points, p, TOLERANCE_M);
      if (!within && overlap(text.box, frame.points))
        faults.push_back(fmt::format("{}: {} stands across the frame of {}", name, text.what, frame.what));
    }
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j)
      if (overlap(texts[i].box, texts[j].box))
        faults.push_back(fmt::format("{}: {} overlaps {}", name, texts[i].what, texts[j].what));
}

}  // namespace

std::vector<std::string> legend_faults(const Json& project) {
  struct OnStorey {
    Shown shown;
    long long floor, layer;
    bool legend;
    std::string study;
  };
  const auto names = layer_names(project);
  const double at_own_scale = archicad_sim::OWN_SCALE / 1000.0;
  std::vector<OnStorey> all;
  for (const Json& e : project.value("elements", Json::array())) {
    // Elements with a database belong to a worksheet or layout; what remains is drawn on the
    // storeys.
    if (e.contains("database")) continue;
    const std::string type = e.value("type", "");
    if (type != "Hatch" && type != "Text") continue;
    const auto s = shown(
        project, e, [](Point p) { return p; }, at_own_scale, 0.0);
    if (!s) continue;
    const Json r = e.value("request", Json::object());
    const auto layer = names.find(e.value("layer", 0LL));
    const bool tools = layer != names.end() && !study_of(layer->second).empty();
    // A legend is recognised by how it is drawn on a study's layer: left-justified texts, and
    // fills without an element ID.
    const bool legend = tools &&
                        (type == "Text" ? r.value("justification", "") == "Left" : e.value("elementId", "").empty());
    all.push_back({*s, e.value("floor", 0LL), e.value("layer", 0LL), legend,
                   layer != names.end() ? study_of(layer->second) : std::string()});
  }
  std::vector<std::string> faults;
  for (const OnStorey& a : all) {
    if (!a.legend) continue;
    // What was there when the legend was drawn, and what its own study drew after it: another study drawn
    // later shows on its own sheets only.
    bool later = false;
    // The order of the elements array stands for the order of drawing. For a legend of "15 |", an
    // element of "14 |" before it is compared, one of "16 |" after it is not, and one of "15 |"
    // after it is.
    for (const OnStorey& b : all) {
      if (&b == &a) {
        later = true;
        continue;
      }
      // Elements on the legend's own layer are left out, so its swatches and labels are not held
      // against each other.
      if (a.floor != b.floor || a.layer == b.layer) continue;
      if (later && b.study != a.study) continue;
      const Ring& mine = a.shown.text ? a.shown.box : a.shown.points;
      const Ring& theirs = b.shown.text ? b.shown.box : b.shown.points;
      // Fewer than three points enclose no area, so nothing can lie over them.
      if (mine.size() < 3 || theirs.size() < 3) continue;
      // A fill's outline may be concave: its box stands for it, as a legend must keep clear of all of it.
      Ring hull = theirs;
      if (!b.shown.text) {
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const Point& p : theirs)
          x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        hull = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      }
      if (overlap(mine, hull))
        faults.push_back(fmt::format("storey {}: {} on {} lies over {} on {}", a.floor, a.shown.what,
                                     names.count(a.layer) ? names.at(a.layer) : std::to_string(a.layer), b.shown.what,
                                     names.count(b.layer) ? names.at(b.layer) : std::to_string(b.layer)));
    }
  }
  return faults;
}

// Walks the databases in project order and checks only the layouts, so the faults of one sheet
// stand together in the list.
std::vector<std::string> drawn_faults(const Json& project, const DrawnChecks& checks) {
  std::vector<std::string> faults;
  for (const auto& db : project.value("databases", Json::array()))
    if (db.value("windowType", "") == "Layout") check_layout(project, db, checks, faults);
  return faults;
}

// Returns an empty string exactly when there is no fault, which `drawn_well` relies on. With 43
// faults and `shown` at 40, the first 40 are listed and a last line says "... and 3 more".
std::string drawn_report(const Json& project, const DrawnChecks& checks, std::size_t shown) {
  const auto faults = drawn_faults(project, checks);
  std::string out;
  for (std::size_t i = 0; i < faults.size() && i < shown; ++i) out += faults[i] + "\n";
  if (faults.size() > shown) out += fmt::format("... and {} more\n", faults.size() - shown);
  return out;
}

// Counts the layouts that hold at least one element, whether or not its layer is hidden. The
// condition adds 0 or 1 for each database.
std::size_t drawn_layouts(const Json& project) {
  std::set<std::string> with;
  for (const auto& e : project.value("elements", Json::array()))
    if (e.contains("database")) with.insert(e.value("database", ""));
  std::size_t n = 0;
  for (const auto& db : project.value("databases", Json::array()))
    n += db.value("windowType", "") == "Layout" && with.count(db.value("guid", ""));
  return n;
}

::testing::AssertionResult drawn_well(const Json& project, const DrawnChecks& checks) {
  // An empty project yields no faults and would pass without anything having been looked at, so
  // this comes before the report.
  if (drawn_layouts(project) == 0) return ::testing::AssertionFailure() << "no layout carries anything to check";
  const std::string report = drawn_report(project, checks, 40);
  if (report.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "what a person sees on the sheets:\n" << report;
}

// Half the absolute shoelace sum, so the direction of the ring does not matter and the last point
// joins the first. A 2 by 3 rectangle sums to 12 and gives 6; an empty list gives 0. Each point
// needs a numeric x and y.
double ring_area(const nlohmann::json& points) {
  double twice = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const nlohmann::json& a = points[i];
    const nlohmann::json& b = points[(i + 1) % points.size()];
    twice += a["x"].get<double>() * b["y"].get<double>() - b["x"].get<double>() * a["y"].get<double>();
  }
  return std::abs(twice) / 2.0;
}

}  // namespace quembra::testing
