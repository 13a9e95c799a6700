/*
 * Writes a drawing as an SVG picture for people to look at, and gives tests two checks: element
 * counts read back from the file, and a list of overlapping label boxes. The picture is built as
 * one string of five groups, painted in the order figures, fills, lines, texts and overlay, so
 * later ones cover earlier ones. Coordinates stay in the drawing's units with y negated, and paper
 * millimetres go through the drawing's mm(). The group names are shared with the script that
 * counts, so the two must change together.
 */
#include "support/sheet_svg.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <string_view>

#include <fmt/format.h>

namespace quembra::sheets::test_support {

namespace {

// Works one character at a time, so the ampersand of an entity just written is not escaped again.
// Both quotes are covered because the attributes here use either kind.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// SVG's y runs down.
std::string xy(const Point2& p) { return fmt::format("{:.3f},{:.3f}", p[0], -p[1]); }

// All rings share one path, which lets the even-odd rule cut holes. The ring (1,1), (2,1), (2,3)
// gives "M1.000,-1.000 L2.000,-1.000 L2.000,-3.000 Z ".
std::string path_of(const std::vector<PlaneRing>& rings) {
  std::string d;
  for (const PlaneRing& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) d += (i ? " L" : "M") + xy(ring[i]);
    d += " Z ";
  }
  return d;
}

Bounds paper_box(const Drawing& d) {
  Bounds b;
  for (const Fill& f : d.fills())
    for (const PlaneRing& r : f.rings)
      for (const Point2& p : r) b.add(p);
  for (const Line& l : d.lines())
    for (const Point2& p : l.points) b.add(p);
  // A text counts by its anchor point alone, since its drawn width is not known here.
  for (const Text& t : d.texts()) b.add(t.at);
  for (const Figure& f : d.figures()) {
    b.add(f.at);
    // The width edge and then the height edge, both turned about the figure's corner. At a quarter
    // turn they end at (0, width) and (-height, 0) from it.
    b.add({f.at[0] + f.width_m * std::cos(f.angle_rad), f.at[1] + f.width_m * std::sin(f.angle_rad)});
    b.add({f.at[0] - f.height_m * std::sin(f.angle_rad), f.at[1] + f.height_m * std::cos(f.angle_rad)});
  }
  return b;
}

std::string stroke(const Drawing& d, std::string_view colour, std::optional<double> weight_mm, bool dashed) {
  // Without a weight the line is 0.25 mm. Dashes scale with it: 8 widths on and 4 off, so 2 mm and
  // 1 mm at that weight.
  const double width = d.mm(weight_mm.value_or(0.25));
  std::string out = fmt::format(R"( stroke="{}" stroke-width="{:.4f}")", escaped(colour), width);
  if (dashed) out += fmt::format(R"( stroke-dasharray="{:.3f} {:.3f}")", width * 8, width * 4);
  return out;
}

std::string_view anchor_of(std::string_view justification) {
  if (justification == "Left") return "start";
  if (justification == "Right") return "end";
  // Any other wording, known or not, is centred.
  return "middle";
}

}  // namespace

std::string sheet_svg(const Drawing& d, const studies::Placer* placer, std::span<const Point2> map_field) {
  Bounds view = paper_box(d);
  // The map field may reach past the drawn elements, so it widens the view before the margin goes
  // on.
  for (const Point2& p : map_field) view.add(p);
  // With nothing to show, a unit square keeps the view box from being built on empty bounds.
  if (view.empty()) view = {0, 0, 1, 1};
  const double margin = d.mm(20);
  std::string out = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="{:.3f} {:.3f} {:.3f} {:.3f}">)"
      "\n",
      view.left - margin, -view.top - margin, view.right - view.left + 2 * margin, view.top - view.bottom + 2 * margin);

  out += "<g id=\"figures\">\n";
  for (const Figure& f : d.figures()) {
    const double degrees = f.angle_rad * 180.0 / std::numbers::pi;
    // The image hangs from -height to 0, so its lower-left corner is the local origin that is
    // moved to the figure's place and turned about. The angle changes sign because SVG turns
    // clockwise, and the image is stretched to the exact size.
    out += fmt::format(
        R"(<image data-name="{}" xlink:href="{}" x="0" y="{:.3f}" width="{:.3f}" height="{:.3f}" transform='translate({}) rotate({:.4f})' preserveAspectRatio="none"/>)"
        "\n",
        escaped(f.name), escaped(f.path), -f.height_m, f.width_m, f.height_m, xy(f.at), -degrees);
  }
  out += "</g>\n<g id=\"fills\">\n";
  for (const Fill& f : d.fills()) {
    // A hatched fill shows as its outline only, and a wash is half transparent so that what lies
    // under it can be seen.
    const std::string fill = f.hatch ? std::string(R"( fill="none")")
                                     : fmt::format(R"( fill="{}" fill-opacity="{}")", escaped(f.colour),
                                                   f.wash ? "0.5" : "1");
    out += fmt::format(R"(<path data-id="{}" fill-rule="evenodd" d="{}"{}{}/>)"
                       "\n",
                       escaped(f.element_id), path_of(f.rings), fill,
                       stroke(d, f.contour.value_or(f.colour), f.weight_mm, f.dashed));
  }
  out += "</g>\n<g id=\"lines\">\n";
  for (const Line& l : d.lines()) {
    std::string points;
    for (const Point2& p : l.points) points += xy(p) + " ";
    out += fmt::format(R"(<polyline fill="none" points="{}"{}/>)"
                       "\n",
                       points, stroke(d, l.colour, l.weight_mm, l.dashed));
  }
  out += "</g>\n<g id=\"texts\">\n";
  for (const Text& t : d.texts()) {
    const double size = d.mm(t.height_mm);
    const double degrees = t.angle_rad * 180.0 / std::numbers::pi;
    out += fmt::format(
        R"(<text font-family="sans-serif" font-size="{:.3f}" fill="{}" text-anchor="{}" transform='translate({}) rotate({:.4f})'>)",
        size, escaped(t.colour), anchor_of(t.justification), xy(t.at), -degrees);
    std::size_t start = 0;
    // One tspan per line, each back at x = 0 and 1.5 text heights below the last. "A\nB" gives A
    // at 0 and B one step down; an empty text still gives one empty tspan, and the break after the
    // last line is the only way out.
    for (int line = 0;; ++line) {
      const std::size_t end = t.text.find('\n', start);
      out += fmt::format(R"(<tspan x="0" dy="{:.3f}">{}</tspan>)", line == 0 ? 0.0 : size * 1.5,
                         escaped(std::string_view(t.text).substr(start, end == std::string::npos ? end : end - start)));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    out += "</text>\n";
  }
  out += "</g>\n<g id=\"overlay\" fill=\"none\">\n";
  // SVG places a rectangle by its upper edge, hence the negated bottom plus height.
  if (placer)
    for (const studies::Box& b : placer->boxes())
      out += fmt::format(
          R"(<rect class="box" x="{:.3f}" y="{:.3f}" width="{:.3f}" height="{:.3f}" stroke="#00a0ff" stroke-width="{:.3f}"/>)"
          "\n",
          b.left, -(b.bottom + b.height), b.width, b.height, d.mm(0.1));
  if (!map_field.empty()) {
    std::string points;
    for (const Point2& p : map_field) points += xy(p) + " ";
    out += fmt::format(R"(<polygon class="map-field" points="{}" stroke="#ff00ff" stroke-width="{:.3f}"/>)"
                       "\n",
                       points, d.mm(0.2));
  }
  // Measured again without the map field, so the grey frame shows what the elements cover even
  // where the view is wider.
  const Bounds paper = paper_box(d);
  if (!paper.empty())
    out += fmt::format(
        R"(<rect class="paper" x="{:.3f}" y="{:.3f}" width="{:.3f}" height="{:.3f}" stroke="#999999" stroke-width="{:.3f}"/>)"
        "\n",
        paper.left, -paper.top, paper.right - paper.left, paper.top - paper.bottom, d.mm(0.2));
  out += "</g>\n</svg>\n";
  return out;
}

std::filesystem::path sheet_output(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(QUEMBRA_TEST_OUTPUT_DIR) / "sheets";
  // Does nothing when the folder is there already, and throws if it cannot be made.
  std::filesystem::create_directories(folder);
  return folder / name;
}

nlohmann::json svg_counts(const std::filesystem::path& svg) {
  // Needs python3 on the path. It counts the direct children of each group, so a text of two lines
  // counts once, and its lines are joined with nothing between them. Error output goes into the
  // same pipe.
  const std::string command =
      "python3 -c \"import sys, json, xml.etree.ElementTree as ET\n"
      "root = ET.parse(sys.argv[1]).getroot()\n"
      "ns = '{http://www.w3.org/2000/svg}'\n"
      "out = {g.get('id'): len(list(g)) for g in root.findall(ns + 'g')}\n"
      "out['texts_joined'] = [''.join(t.itertext()) for t in root.find(ns + 'g[@id=\\'texts\\']')]\n"
      "print(json.dumps(out))\" '" +
      svg.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return nullptr;
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  ::pclose(pipe);
  // Output that is not JSON, such as a Python traceback, gives a discarded value instead of an
  // exception. A pipe that cannot be opened gives null.
  return nlohmann::json::parse(text, nullptr, false);
}

std::string overlaps(const studies::Placer& placer) {
  const auto boxes = placer.boxes();
  std::string out;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const studies::Box& a = boxes[i];
      const studies::Box& b = boxes[j];
      if (!b.granted) continue;  // a box reserved later may cover what was placed
      // The comparisons are strict, so boxes that only touch do not overlap: one from 0 to 10 and
      // one starting at 10 pass. An empty result means no pair was found.
      if (a.left < b.left + b.width && a.left + a.width > b.left && a.bottom < b.bottom + b.height &&
          a.bottom + a.height > b.bottom)
        out += fmt::format("{} overlaps {}\n", i, j);
    }
  return out;
}

}  // namespace quembra::sheets::test_support
